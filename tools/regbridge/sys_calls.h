// The system calls regbridge makes on the spidev node, behind an interface so tests can emulate the device.
#pragma once

// Each operation has the contract of the system call of the same name: -1 with errno set on failure.
class tcSysCalls
{
public:
    virtual ~tcSysCalls() = default;
    virtual int open(const char* apPath, int aFlags) = 0;
    virtual int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) = 0;
    virtual int close(int aDescriptor) = 0;
};

// The real calls into the kernel.
class tcLinuxSysCalls : public tcSysCalls
{
public:
    int open(const char* apPath, int aFlags) override;
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override;
    int close(int aDescriptor) override;
};
