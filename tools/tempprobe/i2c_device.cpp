// Corvid::tcI2CDevice: opening the bus node, selecting the address, closing.
#include "i2c_device.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>

#include <cstdio>

namespace Corvid
{
tcI2CDevice::tcI2CDevice(int aBus, int aAddress, tcSysCalls& arSysCalls)
    : mBus(aBus),
      mAddress(aAddress),
      mSysCalls(arSysCalls)
{
}

tcI2CDevice::~tcI2CDevice() { tcI2CDevice::Close(); }

int tcI2CDevice::Open()
{
    // Opening again must not leave the earlier descriptor open.
    Close();

    char node[32];
    std::snprintf(node, sizeof node, "/dev/i2c-%d", mBus);
    mDescriptor = mSysCalls.open(node, O_RDWR);
    if (mDescriptor < 0)
    {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "tcI2CDevice::Open:%s:", node);
        std::perror(prefix);
        return mDescriptor;
    }

    const int result = mSysCalls.ioctl(mDescriptor, I2C_SLAVE, static_cast<unsigned long>(mAddress));
    if (result < 0)
    {
        std::perror("tcI2CDevice::Open:ioctl:");
        Close();
    }
    return result;
}

int tcI2CDevice::Close()
{
    if (mDescriptor < 0)
    {
        return 0;
    }
    const int result = mSysCalls.close(mDescriptor);
    mDescriptor = -1;
    return result;
}

const char* tcI2CDevice::Name() const { return "Unknown"; }
}  // namespace Corvid
