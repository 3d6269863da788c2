// tcOutputFile: outputs written to a temporary file and renamed over the old one.
#include "seqforge/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
    // A file this process may not write is not replaced behind its back either.
    if (exists && access(mTarget.c_str(), W_OK) != 0)
    {
        return;
    }
    int descriptor = -1;
    if (exists && !S_ISREG(old.st_mode))
    {
        descriptor = open(mTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    else
    {
        // Named after the process; a leftover of a process that had the same number is skipped.
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt)
        {
            mTemporary = mTarget + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
            descriptor = open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno != EEXIST)
            {
                break;
            }
        }
        if (descriptor < 0)
        {
            mTemporary.clear();
        }
    }
    if (descriptor < 0)
    {
        return;
    }
    // The replacement keeps the permissions of the file it replaces.
    if ((!mTemporary.empty() && exists && fchmod(descriptor, old.st_mode & 07777) != 0) ||
        (mStream = fdopen(descriptor, "wb")) == nullptr)
    {
        close(descriptor);
        discard();
        return;
    }
    constexpr std::size_t kBufferBytes = 64 * 1024;
    mBuffer = std::make_unique<char[]>(kBufferBytes);
    std::setvbuf(mStream, mBuffer.get(), _IOFBF, kBufferBytes);
}

tcOutputFile::~tcOutputFile() { discard(); }

void tcOutputFile::discard()
{
    if (mStream != nullptr)
    {
        std::fclose(mStream);
        mStream = nullptr;
    }
    if (!mTemporary.empty())
    {
        unlink(mTemporary.c_str());
        mTemporary.clear();
    }
}

int tcOutputFile::commit()
{
    // A write that failed before leaves the error flag; flushing again reports why. A file system may report a
    // failed write only when the file is closed.
    errno = 0;
    const bool written = std::fflush(mStream) == 0 && std::ferror(mStream) == 0;
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    std::FILE* stream = mStream;
    mStream = nullptr;
    if (std::fclose(stream) != 0 && error == 0)
    {
        error = errno;
    }
    if (error == 0 && !mTemporary.empty() && rename(mTemporary.c_str(), mTarget.c_str()) != 0)
    {
        error = errno;
    }
    if (error != 0)
    {
        discard();
        return error;
    }
    mTemporary.clear();
    return 0;
}
