// Corvid::tcI2CDevice: opening the bus node, selecting the address, closing.
#include "tempprobe/i2c_device.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>

#include <cstdint>
#include <cstdio>

#include "sys/system.h"

namespace Corvid
{
tcI2CDevice::tcI2CDevice(int aBus, int aAddress)
    : mBus(aBus),
      mAddress(aAddress)
{
}

// Qualified call: from the destructor this class's Close runs regardless of overrides.
tcI2CDevice::~tcI2CDevice() { tcI2CDevice::Close(); }

int tcI2CDevice::Open()
{
    // Opening again must not leave the earlier descriptor open.
    Close();

    char node[32];
    // Bus 1 gives "/dev/i2c-1".
    std::snprintf(node, sizeof node, "/dev/i2c-%d", mBus);
    mDescriptor = platform::sys().open(node, O_RDWR);
    if (mDescriptor < 0)
    {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "tcI2CDevice::Open:%s:", node);
        std::perror(prefix);
        return mDescriptor;
    }

    // I2C_SLAVE takes the address itself, so the integer travels inside the pointer value.
    const int result =
        platform::sys().ioctl(mDescriptor, I2C_SLAVE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(mAddress)));
    if (result < 0)
    {
        std::perror("tcI2CDevice::Open:ioctl:");
        // Closed so a failed Open leaves nothing open; the ioctl's result is still returned.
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
    const int result = platform::sys().close(mDescriptor);
    // Reset even when close fails, so a later Close or Open never closes it again.
    mDescriptor = -1;
    return result;
}

const char* tcI2CDevice::Name() const { return "Unknown"; }
}  // namespace Corvid
