// Corvid::tcTempProbe: the board's I2C temperature sensor, configured on construction and read in degrees Celsius.
#pragma once

#include <cstdint>

#include "tempprobe/i2c_device.h"

union i2c_smbus_data;

namespace Corvid
{
class tcTempProbe : public tcI2CDevice
{
public:
    // Opens the bus and writes the configuration register. Failures are not reported here: they show as a
    // failed ReadTemperature().
    tcTempProbe(int aBus, int aAddress);
    ~tcTempProbe() override;

    // 0 with the temperature stored through apCelsius, or -1 with nothing stored.
    int ReadTemperature(float* apCelsius);

private:
    // One I2C_SMBUS transfer on register aRegister: the ioctl's result.
    int smbusTransfer(std::uint8_t aReadWrite, std::uint8_t aRegister, std::uint32_t aSize, i2c_smbus_data* apData);
};
}  // namespace Corvid
