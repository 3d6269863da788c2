// emu::tcSpiSensorModel: the image sensor as its SPI port and control pins see it, decoding register-write frames.
#pragma once

#include "emulator/board_context.h"

#include <cstdint>
#include <map>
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
// reset (XRESET high) and clocked (MCLK_ENABLE high for kClockSettleUs). Anything else is refused and recorded as
// a violation. XRESET low returns every register to its reset state (none written).
class tcSpiSensorModel : public tcTimedModel
{
public:
    static constexpr std::uint32_t kMaxSpeedHz = 4000000;
    static constexpr std::int64_t kClockSettleUs = 10;

    explicit tcSpiSensorModel(tcBoardContext& aContext);

    // The sensor's pins and supply, as the board drives them.
    void setReset(bool aHeld);
    void setClock(bool aRunning);
    void setPowered(bool aPowered) { mPowered = aPowered; }
    bool powered() const { return mPowered; }
    // Out of reset and clocked long enough: it takes frames and drives its data lanes.
    bool running() const;

    void receive(tsSpiTransfer aTransfer);

    void settle(std::int64_t aNowUs) override;
    std::int64_t nextChangeUs() const override;

    const std::vector<tsSpiTransfer>& transfers() const { return mTransfers; }
    // Register address (11 bits) to value (28 bits), as decoded from the frames.
    const std::map<std::uint16_t, std::uint32_t>& registers() const { return mRegisters; }
    // Transfers the sensor could not take as register writes.
    int rejectedFrames() const { return mRejected; }
    // For tests that look at one step's traffic: the transfers so far are forgotten (the registers stay).
    void forgetTransfers()
    {
        mTransfers.clear();
        mRejected = 0;
    }

private:
    // Why the sensor cannot take aTransfer, or nullptr.
    const char* refusal(const tsSpiTransfer& aTransfer) const;

    tcBoardContext& mContext;
    std::uint32_t mFrameSignal;
    std::uint32_t mRegisterSignal;
    std::uint32_t mValueSignal;
    bool mPowered = true;
    bool mResetHeld = true;
    std::int64_t mClockSince = kNever;
    std::vector<tsSpiTransfer> mTransfers;
    std::map<std::uint16_t, std::uint32_t> mRegisters;
    int mRejected = 0;
};

}  // namespace emu
