// emu::tcSpiSensorModel: frame decoding (write bit, 11-bit address, 28-bit value) behind the sensor's conditions,
// the reset and clock rules of its pins, and frame triggers paced by its readout time.
#include "emulator/spi_sensor_model.h"

#include <algorithm>
#include <utility>

namespace emu
{
namespace
{
// The sensor's own register map, as far as its frame timing needs it.
constexpr std::uint16_t kLineLengthRegister = 0x000;  // bits 22..10: master-clock cycles per line, minus 1
constexpr unsigned kLineLengthShift = 10;
constexpr std::uint32_t kLineLengthMask = 0x1FFF;
// A frame state of 0 means the sensor takes no frames. store and setTrigger both test this field
// through takingFrames().
constexpr std::uint16_t kModeRegister = 0x003;  // bits 20..18: frame state, 0 while no frames are taken
constexpr unsigned kFrameStateShift = 18;
constexpr std::uint32_t kFrameStateMask = 0x7;
constexpr std::uint16_t kReadoutWindowRegister = 0x004;  // bits 13..0 first row, bits 27..14 last row
constexpr unsigned kLastRowShift = 14;
constexpr std::uint32_t kRowMask = 0x3FFF;
// Readout time: the window's rows plus 34 overhead lines, at the board's 45 MHz master clock (the sensor's
// timing arithmetic).
constexpr std::int64_t kOverheadLines = 34;
// An integer, so that frameReadoutUs can round up with an integer ceiling division.
constexpr std::int64_t kClockCyclesPerUs = 45;
}  // namespace

// The signal widths match the frame's 11-bit address and 28-bit value.
tcSpiSensorModel::tcSpiSensorModel(tcBoardContext& aContext)
    : mContext(aContext),
      mFrameSignal(aContext.timeline().addSignal("SPI_FRAME", 1, 0)),
      mRegisterSignal(aContext.timeline().addSignal("SPI_REGISTER", 11, 0)),
      mValueSignal(aContext.timeline().addSignal("SPI_VALUE", 28, 0))
{
}

// The time since which reset and the stopped clock have both held: the later of the reset
// assertion and the clock stop. For example, reset at 100 us and clock stopped at 150 us gives
// 150. The result is kNever while reset is released or the clock runs.
std::int64_t tcSpiSensorModel::quietResetSince() const
{
    return mResetHeld && mClockSince == kNever ? std::max(mResetSince, mClockStoppedAt) : kNever;
}

void tcSpiSensorModel::setReset(bool aHeld)
{
    // Repeating the current level returns here, so a held reset does not restart its timing.
    if (aHeld == mResetHeld)
    {
        return;
    }
    const std::int64_t now = mContext.nowUs();
    if (aHeld)
    {
        mResetHeld = true;
        mResetSince = now;
        // Asserting reset forgets every register, so registerValue reads 0 afterwards and frame
        // pacing and integration start over.
        mRegisters.clear();
        mLastFrameStartUs = kNever;
        mIntegratingSinceUs = kNever;
        return;
    }
    const std::int64_t quietSince = quietResetSince();
    // Only quiet time counts. If the clock still runs at release, quietSince is kNever and heldUs
    // is 0, so a violation is reported. The release still takes effect.
    const std::int64_t heldUs = quietSince == kNever ? 0 : now - quietSince;
    if (heldUs < kMinResetUs)
    {
        mContext.violation("XRESET released after " + std::to_string(heldUs) +
                           " us low with MCLK_ENABLE low; the sensor's reset needs " + std::to_string(kMinResetUs) +
                           " us");
    }
    mResetHeld = false;
    // refusal measures kReleaseToFrameUs from this time.
    mReleasedAt = now;
}

void tcSpiSensorModel::setClock(bool aRunning)
{
    if (aRunning == (mClockSince != kNever))
    {
        return;
    }
    if (!aRunning)
    {
        mClockSince = kNever;
        // quietResetSince uses this time to measure how long reset was held with the clock off.
        mClockStoppedAt = mContext.nowUs();
        return;
    }
    if (mResetHeld)
    {
        // The violation is reported, but the clock starts anyway.
        mContext.violation("MCLK_ENABLE raised while XRESET held the sensor in reset");
    }
    mClockSince = mContext.nowUs();
}

bool tcSpiSensorModel::running() const
{
    // Frames and register writes need power, a released reset, and a clock that has run for
    // kClockSettleUs.
    return mPowered && !mResetHeld && mClockSince != kNever && mContext.nowUs() - mClockSince >= kClockSettleUs;
}

std::uint32_t tcSpiSensorModel::registerValue(std::uint16_t aAddress) const
{
    const auto found = mRegisters.find(aAddress);
    return found == mRegisters.end() ? 0 : found->second;
}

std::int64_t tcSpiSensorModel::frameReadoutUs() const
{
    const std::int64_t lineCycles = ((registerValue(kLineLengthRegister) >> kLineLengthShift) & kLineLengthMask) + 1;
    const std::uint32_t window = registerValue(kReadoutWindowRegister);
    const std::int64_t firstRow = window & kRowMask;
    const std::int64_t lastRow = (window >> kLastRowShift) & kRowMask;
    const std::int64_t lines = std::max<std::int64_t>(lastRow - firstRow + 1, 0) + kOverheadLines;
    // Rounded up to whole microseconds. For example, 100 cycles per line over rows 0..9 gives 10 +
    // 34 = 44 lines, or 4400 cycles, which is (4400 + 44) / 45 = 98 us. An inverted window counts
    // no rows and leaves the 34 overhead lines.
    return (lineCycles * lines + kClockCyclesPerUs - 1) / kClockCyclesPerUs;
}

void tcSpiSensorModel::setTrigger(int aLevel)
{
    // Only an edge from inactive to active starts a frame; the active level depends on
    // mTriggerActiveLow.
    const bool wasActive = (mTriggerLevel == 0) == mTriggerActiveLow;
    mTriggerLevel = aLevel;
    const bool active = (aLevel == 0) == mTriggerActiveLow;
    if (!active || wasActive || !running() || !takingFrames())
    {
        return;
    }
    const std::int64_t now = mContext.nowUs();
    // Measured before the time is updated. The first frame integrates from the write that entered
    // a nonzero frame state.
    const std::int64_t integratedUs = mIntegratingSinceUs == kNever ? 0 : now - mIntegratingSinceUs;
    // A trigger within the last frame's readout time is reported and dropped. It leaves the
    // integration start and the pacing reference unchanged.
    if (mLastFrameStartUs != kNever && now - mLastFrameStartUs < mLastFrameReadoutUs)
    {
        mContext.violation("frame trigger " + std::to_string(now - mLastFrameStartUs) +
                           " us after the last frame's start, within the sensor's frame readout time of " +
                           std::to_string(mLastFrameReadoutUs) + " us");
        return;
    }
    ++mFramesStarted;
    mLastFrameStartUs = now;
    // Taken from the registers at this trigger, so a later window change spaces only the frames
    // after the next one.
    mLastFrameReadoutUs = frameReadoutUs();
    mIntegratingSinceUs = now;
    if (mFrameStart)
    {
        mFrameStart(decodeReadout(mRegisters, integratedUs), mLastFrameReadoutUs);
    }
}

// Its state follows its pins and supply as they change; the one change of its own is the clock's settle time,
// which nextChangeUs() reports so that the link sees it when it happens.
void tcSpiSensorModel::settle(std::int64_t /*aNowUs*/) {}

std::int64_t tcSpiSensorModel::nextChangeUs() const
{
    // The moment the clock has run long enough, which the link's PLL waits for.
    return mClockSince != kNever && mContext.nowUs() < mClockSince + kClockSettleUs ? mClockSince + kClockSettleUs
                                                                                    : kNever;
}

std::string tcSpiSensorModel::refusal(const tsSpiTransfer& aTransfer) const
{
    const std::vector<std::uint8_t>& b = aTransfer.bytes;
    // The size test comes first, so b[0] is never read from a short transfer. The checks then go
    // from frame shape to SPI settings to pin state, and the first failure is reported.
    if (b.size() != 5 || (b[0] & 0x80) == 0)
    {
        return "is no register frame (5 bytes, write bit set)";
    }
    if (aTransfer.mode != 0)
    {
        return "is not in SPI mode 0";
    }
    if (aTransfer.bitsPerWord != 8)
    {
        return "is not in 8-bit words";
    }
    if (aTransfer.lsbFirst != 0)
    {
        return "is sent least significant bit first";
    }
    if (aTransfer.speedHz > kMaxSpeedHz)
    {
        return "is clocked above the sensor's 4 MHz";
    }
    if (!mPowered)
    {
        return "reached an unpowered sensor";
    }
    if (mResetHeld)
    {
        return "reached the sensor while XRESET held it in reset";
    }
    if (mClockSince == kNever)
    {
        return "reached the sensor while MCLK_ENABLE was low";
    }
    if (!running())
    {
        return "reached the sensor before its master clock ran 10 us";
    }
    const std::int64_t sinceRelease = mContext.nowUs() - mReleasedAt;
    if (sinceRelease < kReleaseToFrameUs)
    {
        return "reached the sensor " + std::to_string(sinceRelease) + " us after XRESET released it; it needs " +
               std::to_string(kReleaseToFrameUs) + " us";
    }
    return {};
}

bool tcSpiSensorModel::takingFrames() const
{
    return ((registerValue(kModeRegister) >> kFrameStateShift) & kFrameStateMask) != 0;
}

void tcSpiSensorModel::store(std::uint16_t aAddress, std::uint32_t aValue)
{
    // Integration starts only on the write that takes the frame state from 0 to nonzero. Writes
    // made while frames are already being taken do not restart it.
    const bool wasTakingFrames = takingFrames();
    mRegisters[aAddress] = aValue;
    if (!wasTakingFrames && takingFrames())
    {
        mIntegratingSinceUs = mContext.nowUs();
    }
    mContext.timeline().recordEvent(mContext.nowUs(), mFrameSignal,
                                    {{mRegisterSignal, aAddress}, {mValueSignal, aValue}});
}

void tcSpiSensorModel::receive(tsSpiTransfer aTransfer)
{
    const std::string refused = refusal(aTransfer);
    if (!refused.empty())
    {
        ++mRejected;
        mContext.violation("SPI transfer of " + std::to_string(aTransfer.bytes.size()) + " bytes " + refused);
    }
    else
    {
        const std::vector<std::uint8_t>& b = aTransfer.bytes;
        // For example, bytes 87 A0 00 00 E0 give address 0x7A and value 0xE0, which is gain code
        // 7.
        const auto address = static_cast<std::uint16_t>(((b[0] & 0x7FU) << 4) | (b[1] >> 4));
        const std::uint32_t value =
            ((b[1] & 0x0FU) << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 8) | b[4];
        // A refused value is not stored, yet the transfer is still recorded and counted. mRejected
        // counts only refused transfers, not refused values.
        const std::string valueRefused = registerRefusal(address, value);
        if (valueRefused.empty())
        {
            store(address, value);
        }
        else
        {
            mContext.violation("sensor " + valueRefused);
        }
    }
    // The record holds at most kTransferRecordCapacity transfers and drops the oldest first;
    // mTransferCount keeps the total.
    if (mTransfers.size() == kTransferRecordCapacity)
    {
        mTransfers.pop_front();
    }
    mTransfers.push_back(std::move(aTransfer));
    ++mTransferCount;
}

}  // namespace emu
