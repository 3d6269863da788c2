// The GPIO lines of the seam's real backend, through libgpiod: the shared seam's, for programs that drive lines.
#include "sys/linux_system.h"

#include "sys/gpiod_lines.h"

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform
{

// Releases every line still held when the backend goes away.
tcLinuxSystem::~tcLinuxSystem()
{
    for (auto& [line, requested] : mRequests)
    {
        gpiodRelease(requested);
    }
}

namespace
{

constexpr const char* kChipPrefix = "gpiochip";

// gpiochipN, as the kernel names its GPIO chips' devices.
int isChipName(const dirent* apEntry)
{
    // Accepts "gpiochip" followed by digits only. "gpiochip" alone and "gpiochip0a" are rejected.
    // It returns an int because scandir's filter must.
    const std::size_t prefix = std::strlen(kChipPrefix);
    const char* number = apEntry->d_name + prefix;
    return std::strncmp(apEntry->d_name, kChipPrefix, prefix) == 0 && *number != '\0' &&
                   std::strspn(number, "0123456789") == std::strlen(number)
               ? 1
               : 0;
}

}  // namespace

// Turns a chip number back into its device path under mChipDirectory.
std::string tcLinuxSystem::chipPath(int aChip) const
{
    return mChipDirectory + "/" + kChipPrefix + std::to_string(aChip);
}

int tcLinuxSystem::gpioFind(const char* apName)
{
    // Every chip in turn, until one has the line; a chip that cannot be read fails the look-up, as libgpiod 1's own
    // look-up by name does.
    dirent** entries = nullptr;
    // alphasort orders names as text, so gpiochip10 is searched before gpiochip2.
    const int count = scandir(mChipDirectory.c_str(), &entries, isChipName, alphasort);
    if (count < 0)
    {
        return -1;
    }
    int found = 0;
    int line = -1;
    for (int index = 0; index < count; ++index)
    {
        const char* name = entries[index]->d_name;
        unsigned offset = 0;
        // Once a chip answers 1 or -1, no further chip is searched, but every entry is still
        // freed. The global line number is chip number times kLinesPerChip plus the offset:
        // gpiochip1 at offset 5 gives kLinesPerChip + 5.
        if (found == 0 && (found = gpiodFindLine((mChipDirectory + "/" + name).c_str(), apName, offset)) == 1)
        {
            line = static_cast<int>(std::strtol(name + std::strlen(kChipPrefix), nullptr, 10)) * kLinesPerChip +
                   static_cast<int>(offset);
        }
        std::free(entries[index]);
    }
    std::free(entries);
    // When found is -1, the errno set by gpiodFindLine is kept. In both cases line stays -1.
    if (found == 0)
    {
        errno = ENOENT;
    }
    return line;
}

int tcLinuxSystem::request(int aLine, teGpiodUse aUse, int aValue)
{
    if (aLine < 0)
    {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard<std::mutex> guard(mLock);
    // Each line is held once; a second request gets EBUSY until gpioRelease.
    if (mRequests.count(aLine) != 0)
    {
        errno = EBUSY;
        return -1;
    }
    // The line number is split back into chip and offset, the inverse of gpioFind. The request is
    // made under the lock, so two threads cannot both request one line.
    tsGpiodLine* requested = gpiodRequest(chipPath(aLine / kLinesPerChip).c_str(),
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
    // A line that was never requested, or has been released, answers EPERM.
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
    // Both edges, and any unlisted value, request both-edge events.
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
    // The line is freed before its entry is erased, while the iterator still holds it.
    gpiodRelease(found->second);
    mRequests.erase(found);
    return 0;
}

}  // namespace platform
