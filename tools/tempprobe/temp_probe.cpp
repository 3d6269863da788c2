// Corvid::tcTempProbe: the sensor's configuration write and the conversion of its temperature register.
#include "tempprobe/temp_probe.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include "sys/system.h"

namespace Corvid
{
namespace
{
constexpr std::uint8_t kTemperatureRegister = 0;
constexpr std::uint8_t kConfigurationRegister = 1;
constexpr std::uint8_t kConfiguration = 0x60;
// The register counts 1/256 degree: applied as two exact factors of 1/16 in single precision.
constexpr float kSixteenth = 0.0625f;
}  // namespace

tcTempProbe::tcTempProbe(int aBus, int aAddress)
    : tcI2CDevice(aBus, aAddress)
{
    Open();
    i2c_smbus_data data{};
    data.byte = kConfiguration;
    smbusTransfer(I2C_SMBUS_WRITE, kConfigurationRegister, I2C_SMBUS_BYTE_DATA, &data);
}

tcTempProbe::~tcTempProbe() = default;

int tcTempProbe::ReadTemperature(float* apCelsius)
{
    i2c_smbus_data data{};
    if (smbusTransfer(I2C_SMBUS_READ, kTemperatureRegister, I2C_SMBUS_WORD_DATA, &data) != 0)
    {
        return -1;
    }
    // SMBus puts the first byte received, the sensor's most significant one, in the low half of the word.
    const std::uint16_t word = data.word;
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(word << 8 | word >> 8));
    *apCelsius = static_cast<float>(value) * kSixteenth * kSixteenth;
    return 0;
}

int tcTempProbe::smbusTransfer(std::uint8_t aReadWrite, std::uint8_t aRegister, std::uint32_t aSize,
                               i2c_smbus_data* apData)
{
    i2c_smbus_ioctl_data request{};
    request.read_write = aReadWrite;
    request.command = aRegister;
    request.size = aSize;
    request.data = apData;
    return platform::sys().ioctl(mDescriptor, I2C_SMBUS, &request);
}
}  // namespace Corvid
