// camrun::tcDeviceReport: the system seam with every device node or GPIO line the board could not have reported.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>

#include "sys/system.h"

namespace camrun
{

// Passes every call to the backend beneath; an open, an ioctl, a mapping, a GPIO line name or a GPIO line request
// that fails is reported with its cause as one "camrun: " line (once, however often it fails), with a word on root
// for a refused permission, on system RAM for a refused mapping and on kernel drivers for a claimed I2C address.
class tcDeviceReport : public platform::tcSystem
{
public:
    // The backend and the report stream must outlive this object.
    tcDeviceReport(platform::tcSystem& aBackend, std::ostream& aReport);

    // How many different failures have been reported.
    int failures() const;

    int open(const char* apPath, int aFlags) override;
    int close(int aDescriptor) override;
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override;
    ssize_t read(int aDescriptor, void* apBuffer, std::size_t aLength) override;
    ssize_t write(int aDescriptor, const void* apBuffer, std::size_t aLength) override;
    void* mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset) override;
    int munmap(void* apAddress, std::size_t aLength) override;
    std::uint32_t readRegister(const volatile std::uint32_t* apRegister) override;
    void writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue) override;
    void writeBarrier() override;
    int poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs) override;
    long pageSize() override;
    int usleep(useconds_t aMicroseconds) override;
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override;
    int gpioFind(const char* apName) override;
    int gpioRequestOutput(int aLine, int aValue) override;
    int gpioRequestInput(int aLine) override;
    int gpioRequestEvents(int aLine, platform::teGpioEdge aEdge) override;
    int gpioSetValue(int aLine, int aValue) override;
    int gpioGetValue(int aLine) override;
    int gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue) override;
    int gpioRelease(int aLine) override;

private:
    // ": <error text>", with a word on root for a refused permission.
    static std::string cause(int aError);
    // The cause of a failed mapping of /dev/mem at aOffset: EPERM is strict /dev/mem's (system RAM or a range a
    // driver claimed), whoever asks.
    static std::string mappingCause(int aError, std::uint64_t aOffset);
    // The path a descriptor was opened on, for the messages.
    std::string pathOf(int aDescriptor) const;
    // Reports a failure once; keeps errno for the caller.
    void report(const std::string& aLine);
    int requested(int aResult, int aLine, const char* aUse);

    platform::tcSystem& mBackend;
    std::ostream& mReport;
    mutable std::mutex mLock;
    std::set<std::string> mReported;
    // The path of each open descriptor, to name the device of a failed mapping.
    std::map<int, std::string> mPaths;
};

}  // namespace camrun
