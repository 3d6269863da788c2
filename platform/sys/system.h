// platform::tcSystem: the seam through which the platform libraries reach the kernel and GPIO lines.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform
{

// Which edges of an input line produce events.
enum class teGpioEdge
{
    eeBoth,
    eeRising,
    eeFalling,
};

// Every operation has the contract of the system call or libgpiod call it stands for: failures return -1 (mmap:
// MAP_FAILED) with errno set. The sleeps are the only source of delay, so a backend may run them on virtual time.
// GPIO lines are identified by a line number that gpioFind gives for a device-tree line name.
class tcSystem
{
public:
    virtual ~tcSystem() = default;

    virtual int open(const char* apPath, int aFlags) = 0;
    virtual int close(int aDescriptor) = 0;
    virtual int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) = 0;
    virtual ssize_t read(int aDescriptor, void* apBuffer, std::size_t aLength) = 0;
    virtual ssize_t write(int aDescriptor, const void* apBuffer, std::size_t aLength) = 0;
    // aOffset is 64-bit so physical addresses above 2 GiB stay exact on 32-bit targets.
    virtual void* mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset) = 0;
    virtual int munmap(void* apAddress, std::size_t aLength) = 0;
    // One indivisible 32-bit access to a device register inside a range that mmap gave (the bus makes each access
    // whole; registers are used from several threads).
    virtual std::uint32_t readRegister(const volatile std::uint32_t* apRegister) = 0;
    virtual void writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue) = 0;
    // Every write before it reaches memory and devices before any write after it, as the FPGA's bus masters see
    // them: /dev/mem maps RAM write-combining, so a map in RAM needs it before the core is told to read the map.
    virtual void writeBarrier() = 0;
    virtual int poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs) = 0;
    virtual long pageSize() = 0;

    virtual int usleep(useconds_t aMicroseconds) = 0;
    virtual int nanosleep(const timespec* apRequest, timespec* apRemaining) = 0;

    // The line number of a device-tree line name, or -1 (errno ENOENT when no line has that name).
    virtual int gpioFind(const char* apName) = 0;
    virtual int gpioRequestOutput(int aLine, int aValue) = 0;
    virtual int gpioRequestInput(int aLine) = 0;
    virtual int gpioRequestEvents(int aLine, teGpioEdge aEdge) = 0;
    virtual int gpioSetValue(int aLine, int aValue) = 0;
    virtual int gpioGetValue(int aLine) = 0;
    // 1 with the line's new level in aValue when an edge arrived, 0 after the time-out, -1 on failure.
    // The time-out is 64-bit: a long holds only 35 minutes of microseconds on the 32-bit board.
    virtual int gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue) = 0;
    virtual int gpioRelease(int aLine) = 0;
};

// Sleeps the whole time through aSystem's nanosleep, resuming with what is left when a signal interrupts.
void sleepFor(tcSystem& aSystem, std::chrono::microseconds aTime);

// The process's backend: the Linux one unless another was installed. Boards take theirs when they are made
// (sys/board_seam.h); the board tools use this one.
tcSystem& sys();
// Installs a backend for the whole process (it must outlive its use); resetSystem() goes back to Linux.
void setSystem(tcSystem& aSystem);
void resetSystem();

// Installs a backend for as long as it lives, e.g. around the life of a board that uses it; the backend installed
// before comes back after it.
class tcInstalledSystem
{
public:
    explicit tcInstalledSystem(tcSystem& aSystem);
    ~tcInstalledSystem();
    tcInstalledSystem(const tcInstalledSystem&) = delete;
    tcInstalledSystem& operator=(const tcInstalledSystem&) = delete;

private:
    tcSystem* mpOuter;
};

}  // namespace platform
