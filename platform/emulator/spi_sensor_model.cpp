// emu::tcSpiSensorModel: frame decoding (write bit, 11-bit address, 28-bit value) behind the sensor's conditions.
#include "emulator/spi_sensor_model.h"

#include <string>
#include <utility>

namespace emu
{

tcSpiSensorModel::tcSpiSensorModel(tcBoardContext& aContext)
    : mContext(aContext),
      mFrameSignal(aContext.timeline().addSignal("SPI_FRAME", 1, 0)),
      mRegisterSignal(aContext.timeline().addSignal("SPI_REGISTER", 11, 0)),
      mValueSignal(aContext.timeline().addSignal("SPI_VALUE", 28, 0))
{
}

void tcSpiSensorModel::setReset(bool aHeld)
{
    mResetHeld = aHeld;
    if (aHeld)
    {
        mRegisters.clear();
    }
}

void tcSpiSensorModel::setClock(bool aRunning)
{
    if (!aRunning)
    {
        mClockSince = kNever;
    }
    else if (mClockSince == kNever)
    {
        mClockSince = mContext.nowUs();
    }
}

bool tcSpiSensorModel::running() const
{
    return mPowered && !mResetHeld && mClockSince != kNever && mContext.nowUs() - mClockSince >= kClockSettleUs;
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

const char* tcSpiSensorModel::refusal(const tsSpiTransfer& aTransfer) const
{
    const std::vector<std::uint8_t>& b = aTransfer.bytes;
    if (b.size() != 5 || (b[0] & 0x80) == 0)
    {
        return "is no register frame (5 bytes, write bit set)";
    }
    if (aTransfer.mode != 0)
    {
        return "is not in SPI mode 0";
    }
    if (aTransfer.bitsPerWord != 8 || aTransfer.lsbFirst != 0)
    {
        return "is not in 8-bit words, most significant bit first";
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
    return nullptr;
}

void tcSpiSensorModel::receive(tsSpiTransfer aTransfer)
{
    const char* refused = refusal(aTransfer);
    if (refused != nullptr)
    {
        ++mRejected;
        mContext.violation("SPI transfer of " + std::to_string(aTransfer.bytes.size()) + " bytes " + refused);
    }
    else
    {
        const std::vector<std::uint8_t>& b = aTransfer.bytes;
        const auto address = static_cast<std::uint16_t>(((b[0] & 0x7FU) << 4) | (b[1] >> 4));
        const std::uint32_t value =
            ((b[1] & 0x0FU) << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 8) | b[4];
        mRegisters[address] = value;
        mContext.timeline().recordEvent(mContext.nowUs(), mFrameSignal,
                                        {{mRegisterSignal, address}, {mValueSignal, value}});
    }
    mTransfers.push_back(std::move(aTransfer));
}

}  // namespace emu
