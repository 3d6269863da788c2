// The system calls tempprobe makes on the i2c-dev node, behind an interface so tests can emulate the bus.
#pragma once

namespace Corvid
{
// Each operation has the contract of the system call of the same name: -1 with errno set on failure. The
// ioctl argument is the request's integer or, for a request that takes a structure, the structure's address.
class tcSysCalls
{
public:
    virtual ~tcSysCalls() = default;
    virtual int open(const char* apPath, int aFlags) = 0;
    virtual int ioctl(int aDescriptor, unsigned long aRequest, unsigned long aArgument) = 0;
    virtual int close(int aDescriptor) = 0;
};

// The real calls into the kernel.
class tcLinuxSysCalls : public tcSysCalls
{
public:
    int open(const char* apPath, int aFlags) override;
    int ioctl(int aDescriptor, unsigned long aRequest, unsigned long aArgument) override;
    int close(int aDescriptor) override;
};
}  // namespace Corvid
