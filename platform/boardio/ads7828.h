// Corvid::tcADS7828: the 8-channel 12-bit I2C analog-to-digital converter, read through i2c-dev.
#pragma once

#include <cstdint>
#include <string>

#include "sys/system.h"

namespace Corvid
{

class tcADS7828
{
public:
    // Opens /dev/i2c-<aBus> and selects the converter at aAddress; failures are logged in perror's form and make
    // every conversion fail. aReference is the reference voltage in volts that a full-scale code stands for. The bus
    // is reached through aSystem, which must outlive the converter.
    tcADS7828(int aBus, int aAddress, float aReference, platform::tcSystem& aSystem = platform::sys());
    ~tcADS7828();
    tcADS7828(const tcADS7828&) = delete;
    tcADS7828& operator=(const tcADS7828&) = delete;

    // true: the converter powers down between conversions; false: it stays on.
    void SetPowerDown(bool aPowerDown);
    // true: the internal 2.5 V reference is on; false: the converter uses its external reference pin.
    void SetInternalReference(bool aInternal);
    // Converts channel 0..7 (aSingleEnded true: against COM; false: differential against its pair partner,
    // channel 0 against 1, 1 against 0, and so on) and stores it in volts. 0, or -1 leaving aVolts untouched.
    int Volts(int aChannel, float& aVolts, bool aSingleEnded);

private:
    std::uint8_t commandByte(int aChannel, bool aSingleEnded) const;

    platform::tcSystem& mSystem;
    std::string mPath;
    // The bus node and the address, as the messages name the converter.
    std::string mWhere;
    int mDescriptor;
    float mReference;
    bool mPowerDown;
    bool mInternalReference;
};

}  // namespace Corvid
