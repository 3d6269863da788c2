// emu::tcAds7828Model: the 8-channel converter on I2C, with settable input voltages.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace emu
{

class tcAds7828Model
{
public:
    static constexpr int kAddress = 0x49;
    static constexpr int kBus = 1;

    // The voltage at an input pin, in volts.
    void setInput(int aChannel, float aVolts) { mInputs.at(static_cast<std::size_t>(aChannel)) = aVolts; }
    // The voltage at the reference pin, used while the internal reference is off.
    void setExternalReference(float aVolts) { mExternalReference = aVolts; }

    // A command byte written by the host starts a conversion; reading gives its 12-bit result, high byte first.
    void command(std::uint8_t aCommand);
    std::array<std::uint8_t, 2> result() const;

    const std::vector<std::uint8_t>& commands() const { return mCommands; }

private:
    std::array<float, 8> mInputs{};
    float mExternalReference = 2.5F;
    std::uint16_t mResult = 0;
    std::vector<std::uint8_t> mCommands;
};

}  // namespace emu
