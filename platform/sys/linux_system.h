// platform::tcLinuxSystem: the seam's real backend, the kernel's system calls and the GPIO lines.
#pragma once

#include "sys/system.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform
{

struct tsGpiodLine;
enum class teGpiodUse;

// The GPIO half is linked in one of two forms: libgpiod's lines (linux_gpio_lines.cpp, on the API of the libgpiod
// found through gpiod_lines.h, in the shared platform_sys) or none, every GPIO call failing with ENODEV
// (no_gpio_lines.cpp, in the static platform_sys_lean of the board tools, which load no library but the C library).
class tcLinuxSystem : public tcSystem
{
public:
    // libgpiod names a line by chip and offset; the line number is chip number * kLinesPerChip + offset.
    static constexpr int kLinesPerChip = 1000;

    // The GPIO chips are the gpiochipN devices of apChipDirectory.
    explicit tcLinuxSystem(std::string aChipDirectory = "/dev")
        : mChipDirectory(std::move(aChipDirectory))
    {
    }
    tcLinuxSystem(const tcLinuxSystem&) = delete;
    tcLinuxSystem& operator=(const tcLinuxSystem&) = delete;
    ~tcLinuxSystem() override;

    int open(const char* apPath, int aFlags) override;
    int close(int aDescriptor) override;
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override;
    ssize_t read(int aDescriptor, void* apBuffer, std::size_t aLength) override;
    ssize_t write(int aDescriptor, const void* apBuffer, std::size_t aLength) override;
    void* mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset) override;
    int munmap(void* apAddress, std::size_t aLength) override;
    std::uint32_t readRegister(const volatile std::uint32_t* apRegister) override
    {
        return __atomic_load_n(apRegister, __ATOMIC_RELAXED);
    }
    void writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue) override
    {
        __atomic_store_n(apRegister, aValue, __ATOMIC_RELAXED);
    }
    void writeBarrier() override;
    int poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs) override;
    long pageSize() override;
    int usleep(useconds_t aMicroseconds) override;
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override;

    int gpioFind(const char* apName) override;
    int gpioRequestOutput(int aLine, int aValue) override;
    int gpioRequestInput(int aLine) override;
    int gpioRequestEvents(int aLine, teGpioEdge aEdge) override;
    int gpioSetValue(int aLine, int aValue) override;
    int gpioGetValue(int aLine) override;
    int gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue) override;
    int gpioRelease(int aLine) override;

private:
    std::string chipPath(int aChip) const;
    int request(int aLine, teGpiodUse aUse, int aValue);
    tsGpiodLine* requested(int aLine);

    const std::string mChipDirectory;
    std::mutex mLock;
    std::map<int, tsGpiodLine*> mRequests;
};

}  // namespace platform
