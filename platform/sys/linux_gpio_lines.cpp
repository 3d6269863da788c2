// The GPIO lines of the seam's real backend, through libgpiod: the shared seam's, for programs that drive lines.
#include "sys/linux_system.h"

#include <gpiod.h>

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

int tcLinuxSystem::gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue)
{
    gpiod_line* line = requested(aLine);
    if (line == nullptr)
    {
        return -1;
    }
    const timespec timeout{static_cast<time_t>(aTimeoutUs / 1000000), static_cast<long>(aTimeoutUs % 1000000) * 1000};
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
