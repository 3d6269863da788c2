// tcEmulatedI2cDev: the i2c-dev calls answered from memory, with the kernel's error numbers.
#include "emulated_i2c_dev.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstdint>

namespace
{
constexpr int kLargestSevenBitAddress = 0x7F;
}

tcEmulatedI2cDev::tcEmulatedI2cDev(int aBus, int aSensorAddress)
    : tcEmulatedNode("/dev/i2c-" + std::to_string(aBus)),
      mSensorAddress(aSensorAddress)
{
}

int tcEmulatedI2cDev::open(const char* apPath, int aFlags)
{
    mOpenedPath = apPath;
    return openNode(apPath, aFlags);
}

int tcEmulatedI2cDev::ioctl(int aDescriptor, unsigned long aRequest, unsigned long aArgument)
{
    if (aRequest == I2C_SLAVE)
    {
        if (!admitOn(teCall::SelectAddress, aDescriptor))
        {
            return -1;
        }
        if (aArgument > kLargestSevenBitAddress)
        {
            errno = EINVAL;
            return -1;
        }
        mSelectedAddress = static_cast<int>(aArgument);
        return 0;
    }
    if (aRequest == I2C_SMBUS)
    {
        return smbus(aDescriptor, aArgument);
    }
    return refuseIoctl();
}

int tcEmulatedI2cDev::smbus(int aDescriptor, unsigned long aArgument)
{
    const auto* request = reinterpret_cast<const i2c_smbus_ioctl_data*>(static_cast<std::uintptr_t>(aArgument));
    const bool reads = request->read_write == I2C_SMBUS_READ;
    if (!admitOn(reads ? teCall::SmbusRead : teCall::SmbusWrite, aDescriptor))
    {
        return -1;
    }
    // Nobody acknowledges at another address.
    if (mSelectedAddress != mSensorAddress)
    {
        errno = ENXIO;
        return -1;
    }
    if (reads && request->command == 0 && request->size == I2C_SMBUS_WORD_DATA)
    {
        // SMBus delivers the first byte on the wire in the low half of the word.
        request->data->word = static_cast<std::uint16_t>(mTemperature.first | mTemperature.second << 8);
        return 0;
    }
    if (!reads && request->command == 1 && request->size == I2C_SMBUS_BYTE_DATA)
    {
        mConfiguration = request->data->byte;
        return 0;
    }
    errno = EIO;
    return -1;
}
