// emu::tcSpiSensorModel: the image sensor as its SPI port, control pins and frame trigger see it, decoding
// register-write frames.
#pragma once

#include "emulator/board_context.h"
#include "emulator/sensor_readout.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace emu
{

// One transfer as it went over the wire, with the settings in force for it.
struct tsSpiTransfer
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t speedHz;
    std::uint8_t bitsPerWord;
    std::uint32_t mode;
    std::uint8_t lsbFirst;
};

// The sensor takes a transfer as a register write only when it is one 5-byte frame with the write bit set, sent
// in mode 0, 8 bits per word, most significant bit first, at most kMaxSpeedHz, while the sensor is powered, out of
// reset (XRESET high) for kReleaseToFrameUs and clocked (MCLK_ENABLE high for kClockSettleUs). Anything else is
// refused and recorded as a violation.
// Reset: XRESET low returns every register to its reset state (none written). A reset counts only while the clock
// is off: XRESET released before it was low for kMinResetUs with MCLK_ENABLE low, and MCLK_ENABLE raised while
// XRESET is low, are violations.
// Frames: an edge of the frame pulse into the trigger input's active level (low as this board wires it) starts a
// frame while the sensor runs in a capture frame state (not 0); a trigger within the frame before's readout time is a
// violation, and the sensor, still reading out, starts no frame for it. A frame is read out with the line length and
// readout window it started with: writes after its start apply from the next frame.
// Values: a register the sensor does not have, reserved bits set, a vertical mode code above 5 or a gain code it
// has not are refused (registerRefusal), as a violation with the reason; the register keeps its value.
class tcSpiSensorModel : public tcTimedModel
{
public:
    static constexpr std::uint32_t kMaxSpeedHz = 4000000;
    // No datasheet figure is known for the reset timing: these are the board's power-up sequence, taken as the
    // part's minimum (reset held 300 ms with the clock off, then 10 ms before the sensor is spoken to).
    static constexpr std::int64_t kMinResetUs = 300000;
    static constexpr std::int64_t kReleaseToFrameUs = 10000;
    // The register script's wait after the clock starts (judgement: the master clock's start-up).
    static constexpr std::int64_t kClockSettleUs = 10;

    explicit tcSpiSensorModel(tcBoardContext& aContext);

    // The sensor's pins and supply, as the board drives them.
    void setReset(bool aHeld);
    void setClock(bool aRunning);
    void setPowered(bool aPowered) { mPowered = aPowered; }
    bool powered() const { return mPowered; }
    // Out of reset and clocked long enough: it takes frames and drives its data lanes.
    bool running() const;

    // The frame pulse at the trigger input, and the board's wiring of that input (active low on this board).
    void setTrigger(int aLevel);
    void setTriggerActiveLow(bool aActiveLow) { mTriggerActiveLow = aActiveLow; }
    // The time the sensor takes to read a frame out with its current line length and readout window.
    std::int64_t frameReadoutUs() const;
    // Frames the sensor started, and when the last one started (kNever before the first).
    std::uint64_t framesStarted() const { return mFramesStarted; }
    std::int64_t lastFrameStartUs() const { return mLastFrameStartUs; }
    // Called at each frame's start with what the sensor reads out for it and its readout time.
    using tcFrameStart = std::function<void(const tsSensorReadout&, std::int64_t aReadoutUs)>;
    void onFrameStart(tcFrameStart aListener) { mFrameStart = std::move(aListener); }

    void receive(tsSpiTransfer aTransfer);

    void settle(std::int64_t aNowUs) override;
    std::int64_t nextChangeUs() const override;

    // The record keeps the latest transfers, as many as this, so that a long run's memory stays bounded.
    static constexpr std::size_t kTransferRecordCapacity = 4096;
    // The transfers still held, oldest first, and how many there were in all.
    const std::deque<tsSpiTransfer>& transfers() const { return mTransfers; }
    std::uint64_t transferCount() const { return mTransferCount; }
    // Register address (11 bits) to value (28 bits), as decoded from the frames.
    const std::map<std::uint16_t, std::uint32_t>& registers() const { return mRegisters; }
    // Transfers the sensor could not take as register writes.
    int rejectedFrames() const { return mRejected; }
    // For tests that look at one step's traffic: the transfers so far are forgotten (the registers stay).
    void forgetTransfers()
    {
        mTransfers.clear();
        mTransferCount = 0;
        mRejected = 0;
    }

private:
    // Why the sensor cannot take aTransfer, or an empty text.
    std::string refusal(const tsSpiTransfer& aTransfer) const;
    std::uint32_t registerValue(std::uint16_t aAddress) const;
    // In a capture frame state (register 3 bits 20..18 not 0).
    bool takingFrames() const;
    // A register value the sensor took.
    void store(std::uint16_t aAddress, std::uint32_t aValue);
    // When XRESET low and MCLK_ENABLE low both began to hold, or kNever while either does not.
    std::int64_t quietResetSince() const;

    tcBoardContext& mContext;
    std::uint32_t mFrameSignal;
    std::uint32_t mRegisterSignal;
    std::uint32_t mValueSignal;
    bool mPowered = true;
    // Both lines idle low from power-on: the sensor starts held in reset with its clock off.
    bool mResetHeld = true;
    std::int64_t mResetSince = 0;
    std::int64_t mReleasedAt = kNever;
    std::int64_t mClockSince = kNever;
    std::int64_t mClockStoppedAt = 0;
    bool mTriggerActiveLow = true;
    int mTriggerLevel = 0;
    std::uint64_t mFramesStarted = 0;
    std::int64_t mLastFrameStartUs = kNever;
    // The readout time of that frame, as its start found the registers.
    std::int64_t mLastFrameReadoutUs = 0;
    // Where the light of the next frame began: the last trigger, or the write that entered a capture frame state.
    std::int64_t mIntegratingSinceUs = kNever;
    tcFrameStart mFrameStart;
    std::deque<tsSpiTransfer> mTransfers;
    std::uint64_t mTransferCount = 0;
    std::map<std::uint16_t, std::uint32_t> mRegisters;
    int mRejected = 0;
};

}  // namespace emu
