// tcRegisterWindow: one physical window of 32-bit FPGA registers mapped from /dev/mem through the system seam.
#pragma once

#include <cstdint>

#include "system.h"

class tcRegisterWindow
{
public:
    // Maps aCount registers from physical address aBase (any 4-byte alignment). Failures are reported with
    // perror ("/dev/mem" or "mmap") and leave ok() false; nothing throws.
    tcRegisterWindow(std::uint32_t aBase, std::uint32_t aCount);
    ~tcRegisterWindow();
    tcRegisterWindow(const tcRegisterWindow&) = delete;
    tcRegisterWindow& operator=(const tcRegisterWindow&) = delete;

    bool ok() const { return mOk; }
    // One volatile 32-bit access at a byte offset from the requested base; only while ok(). Indivisible, as the bus
    // makes it: the frame controller is used from the framework's thread and from register-file notifications.
    // Through the seam, so that an emulated core sees the access.
    std::uint32_t read(std::uint32_t aOffset) const
    {
        return platform::sys().readRegister(&mRegisters[aOffset / sizeof(std::uint32_t)]);
    }
    void write(std::uint32_t aOffset, std::uint32_t aValue)
    {
        platform::sys().writeRegister(&mRegisters[aOffset / sizeof(std::uint32_t)], aValue);
    }

private:
    volatile std::uint32_t* mRegisters;
    // After mapping: the page-aligned physical address and the length in bytes that were mapped.
    std::uint32_t mPhysicalBase;
    std::uint32_t mLength;
    bool mOk;
    std::int32_t mPageOffset;
};
