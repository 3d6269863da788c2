// The GPIO lines of the seam's real backend, through libgpiod: the shared seam's, for programs that drive lines.
#include "sys/linux_system.h"

#include "sys/gpiod_lines.h"

#include <cerrno>

namespace platform
{

tcLinuxSystem::~tcLinuxSystem()
{
    for (auto& [line, requested] : mRequests)
    {
        gpiodRelease(requested);
    }
}

int tcLinuxSystem::gpioFind(const char* apName)
{
    unsigned chip = 0;
    unsigned offset = 0;
    const int found = gpiodFindLine(apName, chip, offset);
    if (found <= 0)
    {
        if (found == 0)
        {
            errno = ENOENT;
        }
        return -1;
    }
    return static_cast<int>(chip) * kLinesPerChip + static_cast<int>(offset);
}

int tcLinuxSystem::request(int aLine, teGpiodUse aUse, int aValue)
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
    tsGpiodLine* requested = gpiodRequest(static_cast<unsigned>(aLine / kLinesPerChip),
                                          static_cast<unsigned>(aLine % kLinesPerChip), aUse, aValue);
    if (requested == nullptr)
    {
        return -1;
    }
    mRequests[aLine] = requested;
    return 0;
}

tsGpiodLine* tcLinuxSystem::requested(int aLine)
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = mRequests.find(aLine);
    if (found == mRequests.end())
    {
        errno = EPERM;
        return nullptr;
    }
    return found->second;
}

int tcLinuxSystem::gpioRequestOutput(int aLine, int aValue) { return request(aLine, teGpiodUse::eeOutput, aValue); }

int tcLinuxSystem::gpioRequestInput(int aLine) { return request(aLine, teGpiodUse::eeInput, 0); }

int tcLinuxSystem::gpioRequestEvents(int aLine, teGpioEdge aEdge)
{
    switch (aEdge)
    {
    case teGpioEdge::eeRising:
        return request(aLine, teGpiodUse::eeRisingEdges, 0);
    case teGpioEdge::eeFalling:
        return request(aLine, teGpiodUse::eeFallingEdges, 0);
    case teGpioEdge::eeBoth:
        break;
    }
    return request(aLine, teGpiodUse::eeBothEdges, 0);
}

int tcLinuxSystem::gpioSetValue(int aLine, int aValue)
{
    tsGpiodLine* line = requested(aLine);
    return line == nullptr ? -1 : gpiodSetValue(*line, aValue);
}

int tcLinuxSystem::gpioGetValue(int aLine)
{
    tsGpiodLine* line = requested(aLine);
    return line == nullptr ? -1 : gpiodGetValue(*line);
}

int tcLinuxSystem::gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue)
{
    tsGpiodLine* line = requested(aLine);
    if (line == nullptr)
    {
        return -1;
    }
    // A negative time-out is refused, as the kernel refuses it.
    if (aTimeoutUs < 0)
    {
        errno = EINVAL;
        return -1;
    }
    return gpiodWaitEvent(*line, aTimeoutUs, aValue);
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
    gpiodRelease(found->second);
    mRequests.erase(found);
    return 0;
}

}  // namespace platform
