// readBoardFile: opened without blocking, checked to be a regular file within the limit, then read whole.
#include "sys/board_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform
{

namespace
{

tsBoardFile unreadable(int aError)
{
    tsBoardFile file;
    file.error = std::strerror(aError);
    return file;
}

tsBoardFile refused(const std::string& aReason)
{
    tsBoardFile file;
    file.status = tsBoardFile::eeRefused;
    file.error = aReason;
    return file;
}

tsBoardFile tooLarge(std::size_t aLimit) { return refused("larger than " + std::to_string(aLimit) + " bytes"); }

// Reads what the descriptor gives, at most aLimit + 1 bytes so that a file grown past the limit shows. For the first
// line only, reading ends at its newline, and a longer line is cut at the limit.
tsBoardFile readText(int aDescriptor, std::size_t aLimit, bool aFirstLine)
{
    tsBoardFile file;
    char buffer[4096];
    while (file.text.size() <= aLimit)
    {
        const std::size_t wanted = std::min(sizeof buffer, aLimit + 1 - file.text.size());
        const ssize_t got = ::read(aDescriptor, buffer, wanted);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            return unreadable(errno);
        }
        if (got == 0)
        {
            break;
        }
        file.text.append(buffer, static_cast<std::size_t>(got));
        const std::size_t lineEnd = aFirstLine ? file.text.find('\n') : std::string::npos;
        if (lineEnd != std::string::npos)
        {
            file.text.resize(lineEnd);
            break;
        }
    }
    if (file.text.size() > aLimit)
    {
        if (!aFirstLine)
        {
            return tooLarge(aLimit);
        }
        file.text.resize(aLimit);
    }
    file.status = tsBoardFile::eeRead;
    return file;
}

// Opens aPath without blocking and reads it with aRead only when it is a regular file.
template <typename tRead>
tsBoardFile readRegularFile(const std::string& aPath, tRead aRead)
{
    // Non-blocking, so that opening a FIFO that nobody writes returns at once.
    const int descriptor = ::open(aPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        return unreadable(errno);
    }
    struct stat status = {};
    tsBoardFile file;
    if (::fstat(descriptor, &status) != 0)
    {
        file = unreadable(errno);
    }
    else if (!S_ISREG(status.st_mode))
    {
        file = refused("not a regular file");
    }
    else
    {
        file = aRead(descriptor, status);
    }
    ::close(descriptor);
    return file;
}

}  // namespace

std::string boardFilePath(const std::string& aDirectory, const std::string& aName)
{
    if (aDirectory.empty() || (!aName.empty() && aName[0] == '/'))
    {
        return aName;
    }
    return aDirectory.back() == '/' ? aDirectory + aName : aDirectory + '/' + aName;
}

tsBoardFile readBoardFile(const std::string& aPath, std::size_t aLimit)
{
    return readRegularFile(aPath,
                           [aLimit](int aDescriptor, const struct stat& aStatus)
                           {
                               return static_cast<std::uint64_t>(aStatus.st_size) > aLimit
                                          ? tooLarge(aLimit)
                                          : readText(aDescriptor, aLimit, false);
                           });
}

tsBoardFile readBoardFileLine(const std::string& aPath, std::size_t aLimit)
{
    return readRegularFile(aPath, [aLimit](int aDescriptor, const struct stat& /*aStatus*/)
                           { return readText(aDescriptor, aLimit, true); });
}

}  // namespace platform
