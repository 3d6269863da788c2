// tcEmulatedI2cDev: the i2c-dev calls answered from memory, with the kernel's error numbers.
#include "emulated_i2c_dev.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace
{
constexpr int kLargestSevenBitAddress = 0x7F;
}

tcEmulatedI2cDev::tcEmulatedI2cDev(int aBus, int aSensorAddress)
    : mNodePath("/dev/i2c-" + std::to_string(aBus)), mSensorAddress(aSensorAddress)
{
}

int tcEmulatedI2cDev::calls(teCall aCall) const
{
    return static_cast<int>(std::count(mCallLog.begin(), mCallLog.end(), aCall));
}

bool tcEmulatedI2cDev::admit(teCall aCall)
{
    mCallLog.push_back(aCall);
    const auto failure = mFailures.find({aCall, calls(aCall)});
    if (failure == mFailures.end())
    {
        return true;
    }
    errno = failure->second;
    return false;
}

bool tcEmulatedI2cDev::admitOn(teCall aCall, int aDescriptor)
{
    if (!admit(aCall))
    {
        return false;
    }
    if (mOpen.count(aDescriptor) == 0)
    {
        errno = EBADF;
        return false;
    }
    return true;
}

int tcEmulatedI2cDev::open(const char* apPath, int aFlags)
{
    mOpenedPath = apPath;
    if (!admit(teCall::Open))
    {
        return -1;
    }
    if (mNodePath != apPath)
    {
        errno = ENOENT;
        return -1;
    }
    if ((aFlags & O_ACCMODE) != O_RDWR)
    {
        errno = EACCES;
        return -1;
    }
    mOpen.insert(mNextDescriptor);
    return mNextDescriptor++;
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
    admit(teCall::OtherIoctl);
    errno = ENOTTY;
    return -1;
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

int tcEmulatedI2cDev::close(int aDescriptor)
{
    // Like the kernel, a failing close still releases the descriptor.
    const bool wasOpen = mOpen.erase(aDescriptor) > 0;
    if (!admit(teCall::Close))
    {
        return -1;
    }
    if (!wasOpen)
    {
        errno = EBADF;
        return -1;
    }
    return 0;
}
