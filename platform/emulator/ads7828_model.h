// emu::tcAds7828Model: the 8-channel converter on I2C, with settable input voltages.
#pragma once

#include "emulator/board_context.h"

#include <array>
#include <cstdint>
#include <deque>

namespace emu
{

// A command byte starts a conversion: bit 7 single-ended, bits 6..4 the channel select, bit 3 (PD1) internal
// reference on, bit 2 (PD0) converter on; the power bits hold after the conversion. What a conversion reads
// when the part is not set up for it:
// - converter powered down (PD0 = 0): the part does not convert; the result bytes read 0;
// - internal reference off (PD1 = 0): the conversion runs against the REF pin, which this board leaves undriven
//   (0 V unless a test sets an external reference), so every input above it reads full scale, 4095;
// - internal reference switched on less than kReferenceSettleUs ago: not settled yet, it reads as off.
class tcAds7828Model
{
public:
    static constexpr int kAddress = 0x49;
    static constexpr int kBus = 1;
    // No datasheet figure is taken here: the board's power-up sequence waits 5 ms after the first conversion that
    // switches the reference on, so the reference is taken to need all of it.
    static constexpr std::int64_t kReferenceSettleUs = 5000;

    explicit tcAds7828Model(tcBoardContext& aContext);

    // The voltage at an input pin, in volts.
    void setInput(int aChannel, float aVolts) { mInputs.at(static_cast<std::size_t>(aChannel)) = aVolts; }
    float input(int aChannel) const { return mInputs.at(static_cast<std::size_t>(aChannel)); }
    // The voltage at the reference pin, used while the internal reference is off.
    void setExternalReference(float aVolts) { mExternalReference = aVolts; }

    // A command byte written by the host starts a conversion; reading gives its 12-bit result, high byte first.
    void command(std::uint8_t aCommand);
    std::array<std::uint8_t, 2> result() const;

    // The record keeps the latest command bytes, as many as this, so that a long run's memory stays bounded.
    static constexpr std::size_t kCommandRecordCapacity = 4096;
    // The command bytes still held, oldest first.
    const std::deque<std::uint8_t>& commands() const { return mCommands; }

private:
    float reference(bool aInternalOn);

    tcBoardContext& mContext;
    std::uint32_t mConversionSignal;
    std::uint32_t mChannelSignal;
    std::uint32_t mCodeSignal;
    std::array<float, 8> mInputs{};
    float mExternalReference = 0.0F;
    std::int64_t mReferenceOnSince = tcTimedModel::kNever;
    std::uint16_t mResult = 0;
    std::deque<std::uint8_t> mCommands;
};

}  // namespace emu
