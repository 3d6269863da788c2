// The seam's real backend: each call goes straight to the kernel, GPIO lines through libgpiod.
#include "linux_system.h"

#include <fcntl.h>
#include <gpiod.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform
{

tcLinuxSystem::~tcLinuxSystem()
{
    for (auto& [line, request] : mRequests)
    {
        gpiod_line_release(request.line);
        gpiod_chip_close(request.chip);
    }
}

int tcLinuxSystem::open(const char* apPath, int aFlags) { return ::open(apPath, aFlags); }

int tcLinuxSystem::close(int aDescriptor) { return ::close(aDescriptor); }

int tcLinuxSystem::ioctl(int aDescriptor, unsigned long aRequest, void* apArgument)
{
    return ::ioctl(aDescriptor, aRequest, apArgument);
}

ssize_t tcLinuxSystem::read(int aDescriptor, void* apBuffer, std::size_t aLength)
{
    return ::read(aDescriptor, apBuffer, aLength);
}

ssize_t tcLinuxSystem::write(int aDescriptor, const void* apBuffer, std::size_t aLength)
{
    return ::write(aDescriptor, apBuffer, aLength);
}

void* tcLinuxSystem::mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset)
{
    // Built with a 64-bit off_t (_FILE_OFFSET_BITS=64), so the FPGA's addresses above 2 GiB pass unchanged.
    static_assert(sizeof(off_t) == 8, "mmap offsets above 2 GiB need a 64-bit off_t");
    return ::mmap(nullptr, aLength, aProtection, aFlags, aDescriptor, static_cast<off_t>(aOffset));
}

int tcLinuxSystem::munmap(void* apAddress, std::size_t aLength) { return ::munmap(apAddress, aLength); }

int tcLinuxSystem::poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs)
{
    return ::poll(apDescriptors, aCount, aTimeoutMs);
}

long tcLinuxSystem::pageSize() { return ::sysconf(_SC_PAGESIZE); }

int tcLinuxSystem::usleep(useconds_t aMicroseconds) { return ::usleep(aMicroseconds); }

int tcLinuxSystem::nanosleep(const timespec* apRequest, timespec* apRemaining)
{
    return ::nanosleep(apRequest, apRemaining);
}

int tcLinuxSystem::gpioFind(const char* apName)
{
    char chipName[32] = {};
    unsigned int offset = 0;
    const int found = gpiod_ctxless_find_line(apName, chipName, sizeof chipName, &offset);
    if (found <= 0)
    {
        if (found == 0)
        {
            errno = ENOENT;
        }
        return -1;
    }
    // libgpiod names the chip "gpiochipN".
    const char* digits = chipName + std::strcspn(chipName, "0123456789");
    return static_cast<int>(std::strtol(digits, nullptr, 10)) * kLinesPerChip + static_cast<int>(offset);
}

template <typename tRequestCall>
int tcLinuxSystem::request(int aLine, tRequestCall aCall)
{
    if (aLine < 0)
    {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (mRequests.count(aLine) != 0)
    {
        errno = EBUSY;
        return -1;
    }
    gpiod_chip* chip = gpiod_chip_open_by_number(static_cast<unsigned>(aLine / kLinesPerChip));
    if (chip == nullptr)
    {
        return -1;
    }
    gpiod_line* line = gpiod_chip_get_line(chip, static_cast<unsigned>(aLine % kLinesPerChip));
    if (line == nullptr || aCall(line) != 0)
    {
        const int error = errno;
        gpiod_chip_close(chip);
        errno = error;
        return -1;
    }
    mRequests[aLine] = {chip, line};
    return 0;
}

gpiod_line* tcLinuxSystem::requested(int aLine)
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = mRequests.find(aLine);
    if (found == mRequests.end())
    {
        errno = EPERM;
        return nullptr;
    }
    return found->second.line;
}

namespace
{
constexpr const char* kConsumer = "boardio";
}

int tcLinuxSystem::gpioRequestOutput(int aLine, int aValue)
{
    return request(aLine,
                   [aValue](gpiod_line* apLine) { return gpiod_line_request_output(apLine, kConsumer, aValue); });
}

int tcLinuxSystem::gpioRequestInput(int aLine)
{
    return request(aLine, [](gpiod_line* apLine) { return gpiod_line_request_input(apLine, kConsumer); });
}

int tcLinuxSystem::gpioRequestEvents(int aLine, teGpioEdge aEdge)
{
    return request(aLine,
                   [aEdge](gpiod_line* apLine)
                   {
                       switch (aEdge)
                       {
                       case teGpioEdge::eeRising:
                           return gpiod_line_request_rising_edge_events(apLine, kConsumer);
                       case teGpioEdge::eeFalling:
                           return gpiod_line_request_falling_edge_events(apLine, kConsumer);
                       case teGpioEdge::eeBoth:
                           break;
                       }
                       return gpiod_line_request_both_edges_events(apLine, kConsumer);
                   });
}

int tcLinuxSystem::gpioSetValue(int aLine, int aValue)
{
    gpiod_line* line = requested(aLine);
    return line == nullptr ? -1 : gpiod_line_set_value(line, aValue);
}

int tcLinuxSystem::gpioGetValue(int aLine)
{
    gpiod_line* line = requested(aLine);
    return line == nullptr ? -1 : gpiod_line_get_value(line);
}

int tcLinuxSystem::gpioWaitEvent(int aLine, long aTimeoutUs, int& aValue)
{
    gpiod_line* line = requested(aLine);
    if (line == nullptr)
    {
        return -1;
    }
    const timespec timeout{aTimeoutUs / 1000000, (aTimeoutUs % 1000000) * 1000};
    const int waited = gpiod_line_event_wait(line, &timeout);
    if (waited != 1)
    {
        return waited;
    }
    gpiod_line_event event{};
    if (gpiod_line_event_read(line, &event) != 0)
    {
        return -1;
    }
    aValue = event.event_type == GPIOD_LINE_EVENT_RISING_EDGE ? 1 : 0;
    return 1;
}

int tcLinuxSystem::gpioRelease(int aLine)
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = mRequests.find(aLine);
    if (found == mRequests.end())
    {
        errno = EPERM;
        return -1;
    }
    gpiod_line_release(found->second.line);
    gpiod_chip_close(found->second.chip);
    mRequests.erase(found);
    return 0;
}

}  // namespace platform
