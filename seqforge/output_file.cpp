// tcOutputFile: outputs written to a temporary file and renamed over the old one; formatting into memory.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{

// The file a path leads to: the path itself, or what a symbolic link resolves to.
std::string ResolveLink(const char* apPath)
{
    char resolved[PATH_MAX];
    if (realpath(apPath, resolved) == nullptr)
    {
        return apPath;  // a dangling link: the rename replaces the link itself
    }
    return resolved;
}

}  // namespace

tcOutputFile::tcOutputFile(const char* apPath)
    : mTarget(apPath)
{
    struct stat old = {};
    bool exists = lstat(apPath, &old) == 0;
    if (exists && S_ISLNK(old.st_mode))
    {
        mTarget = ResolveLink(apPath);
        exists = stat(mTarget.c_str(), &old) == 0;
    }
    if (exists && !S_ISREG(old.st_mode))
    {
        mDescriptor = open(mTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return;
    }
    // Named after the process; a leftover of a process that had the same number is skipped.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts && mDescriptor < 0; ++attempt)
    {
        mTemporary = mTarget + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        mDescriptor = open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (mDescriptor < 0 && errno != EEXIST)
        {
            break;
        }
    }
    if (mDescriptor < 0)
    {
        mTemporary.clear();
        return;
    }
    // The replacement keeps the permissions of the file it replaces.
    if (exists && fchmod(mDescriptor, old.st_mode & 07777) != 0)
    {
        const int error = errno;
        discard();
        errno = error;
    }
}

tcOutputFile::~tcOutputFile() { discard(); }

void tcOutputFile::discard()
{
    if (mDescriptor >= 0)
    {
        close(mDescriptor);
        mDescriptor = -1;
    }
    if (!mTemporary.empty())
    {
        unlink(mTemporary.c_str());
        mTemporary.clear();
    }
}

int tcOutputFile::commit(const void* apData, std::size_t aSize)
{
    const char* bytes = static_cast<const char*>(apData);
    while (aSize > 0)
    {
        const ssize_t written = write(mDescriptor, bytes, aSize);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            // A write that takes nothing and reports no error would loop for ever: call it a full device.
            const int error = written < 0 ? errno : ENOSPC;
            discard();
            return error;
        }
        bytes += written;
        aSize -= static_cast<std::size_t>(written);
    }
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    // A file system may report a failed write only when the file is closed.
    if (close(descriptor) != 0 || (!mTemporary.empty() && rename(mTemporary.c_str(), mTarget.c_str()) != 0))
    {
        const int error = errno;
        discard();
        return error;
    }
    mTemporary.clear();
    return 0;
}

void AppendFormat(std::string& arText, const char* apFormat, ...)
{
    va_list arguments;
    va_start(arguments, apFormat);
    va_list again;
    va_copy(again, arguments);
    char line[256];
    const int length = std::vsnprintf(line, sizeof line, apFormat, arguments);
    va_end(arguments);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof line)
    {
        arText.append(line, static_cast<std::size_t>(length));
    }
    else if (length > 0)
    {
        const std::size_t start = arText.size();
        arText.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&arText[start], static_cast<std::size_t>(length) + 1, apFormat, again);
        arText.resize(start + static_cast<std::size_t>(length));
    }
    va_end(again);
}
