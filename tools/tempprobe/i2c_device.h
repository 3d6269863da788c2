// Corvid::tcI2CDevice: one device on a Linux I2C bus, reached through its i2c-dev node.
#pragma once

namespace Corvid
{
class tcI2CDevice
{
public:
    // No I/O: the bus is opened by Open(). Every system call goes through the seam (platform::sys()).
    tcI2CDevice(int aBus, int aAddress);
    virtual ~tcI2CDevice();
    tcI2CDevice(const tcI2CDevice&) = delete;
    tcI2CDevice& operator=(const tcI2CDevice&) = delete;

    // Opens "/dev/i2c-N" and selects the device's address: 0, or the failing call's negative result.
    virtual int Open();
    // 0 when nothing is open, else the result of close.
    virtual int Close();
    virtual const char* Name() const;

protected:
    int mDescriptor = -1;
    int mBus;
    int mAddress;  // 7-bit
};
}  // namespace Corvid
