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

// Reads what the descriptor gives, at most aLimit + 1 bytes so that a file grown past the limit shows.
tsBoardFile readAll(int aDescriptor, std::size_t aLimit)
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
            file.status = tsBoardFile::eeRead;
            return file;
        }
        file.text.append(buffer, static_cast<std::size_t>(got));
    }
    return tooLarge(aLimit);
}

}  // namespace

tsBoardFile readBoardFile(const std::string& aPath, std::size_t aLimit)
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
    else if (static_cast<std::uint64_t>(status.st_size) > aLimit)
    {
        file = tooLarge(aLimit);
    }
    else
    {
        file = readAll(descriptor, aLimit);
    }
    ::close(descriptor);
    return file;
}

}  // namespace platform
