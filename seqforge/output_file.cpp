// tcOutputFile: outputs written to a temporary file and renamed over the old one, or in place where needed.
#include "seqforge/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

constexpr const char* kTemporaryInfix = ".seqforge.";
constexpr const char* kTemporarySuffix = ".tmp";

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

std::string DirectoryOf(const std::string& aPath)
{
    const std::size_t slash = aPath.rfind('/');
    if (slash == std::string::npos)
    {
        return ".";
    }
    return slash == 0 ? "/" : aPath.substr(0, slash);
}

// The largest process number the system hands out; a temporary named after a larger one was not made here.
unsigned long HighestProcessNumber()
{
    constexpr unsigned long kKernelLimit = 4194304;  // PID_MAX_LIMIT: what pid_max can be raised to at most
    unsigned long highest = kKernelLimit;
    if (std::FILE* file = std::fopen("/proc/sys/kernel/pid_max", "r"))
    {
        if (std::fscanf(file, "%lu", &highest) != 1 || highest > kKernelLimit)
        {
            highest = kKernelLimit;
        }
        std::fclose(file);
    }
    return highest;
}

// The process number in a temporary's name "<file>.seqforge.<pid>.<attempt>.tmp", or 0 when the name is none
// that this tool gives.
pid_t TemporaryOwner(const char* apName, const std::string& aPrefix)
{
    const std::size_t length = std::strlen(apName);
    const std::size_t suffix = std::strlen(kTemporarySuffix);
    if (length <= aPrefix.size() + suffix || aPrefix.compare(0, aPrefix.size(), apName, aPrefix.size()) != 0 ||
        std::strcmp(apName + length - suffix, kTemporarySuffix) != 0)
    {
        return 0;
    }
    const char* pid = apName + aPrefix.size();
    if (!std::isdigit(static_cast<unsigned char>(*pid)))
    {
        return 0;
    }
    char* end = nullptr;
    const unsigned long owner = std::strtoul(pid, &end, 10);
    if (*end != '.' || owner == 0 || owner > HighestProcessNumber())
    {
        return 0;
    }
    const char* attempt = end + 1;
    if (!std::isdigit(static_cast<unsigned char>(*attempt)))
    {
        return 0;
    }
    std::strtoul(attempt, &end, 10);
    if (end != apName + length - suffix)
    {
        return 0;
    }
    return static_cast<pid_t>(owner);
}

// Removes the temporaries of aTarget whose process has ended: a compile killed between creating and renaming
// its output leaves one, and nothing else would ever remove it. Only a regular file of this user that bears a
// name this tool gives is taken for one; a user's own files beside the output stay.
void SweepAbandonedTemporaries(const std::string& aTarget)
{
    const std::string directory = DirectoryOf(aTarget);
    const std::size_t slash = aTarget.rfind('/');
    const std::string prefix = (slash == std::string::npos ? aTarget : aTarget.substr(slash + 1)) + kTemporaryInfix;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
    {
        return;
    }
    while (const dirent* entry = readdir(listing))
    {
        const pid_t owner = TemporaryOwner(entry->d_name, prefix);
        struct stat found = {};
        if (owner != 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH &&
            fstatat(dirfd(listing), entry->d_name, &found, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(found.st_mode) &&
            found.st_uid == geteuid())
        {
            unlinkat(dirfd(listing), entry->d_name, 0);
        }
    }
    closedir(listing);
}

// Writes all of aData to aDescriptor, at aOffset or, for a device (aOffset < 0), where it stands: 0, or the
// errno of the write that failed.
int WriteAll(int aDescriptor, const char* aData, std::size_t aSize, off_t aOffset)
{
    while (aSize > 0)
    {
        const ssize_t written =
            aOffset < 0 ? write(aDescriptor, aData, aSize) : pwrite(aDescriptor, aData, aSize, aOffset);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return written < 0 ? errno : EIO;  // a device that takes nothing and reports no reason
        }
        aData += written;
        aSize -= static_cast<std::size_t>(written);
        if (aOffset >= 0)
        {
            aOffset += written;
        }
    }
    return 0;
}

// Writes a regular file in place so that a full file system or a size limit leaves its old content: the space for
// the new content is reserved before the first byte changes, and the file is cut to the new length only after
// all of it was written. 0, or the errno of the step that failed.
int ReplaceInPlace(int aDescriptor, const char* aData, std::size_t aSize)
{
    struct stat old = {};
    if (fstat(aDescriptor, &old) != 0)
    {
        return errno;
    }
    if (aSize > static_cast<std::size_t>(old.st_size) && fallocate(aDescriptor, 0, 0, static_cast<off_t>(aSize)) != 0)
    {
        const int error = errno;
        // A file system that cannot reserve space is written all the same, every write checked.
        if (error != EOPNOTSUPP && error != ENOSYS)
        {
            // What a partial reservation added beyond the old end goes again; the old content was not touched.
            if (ftruncate(aDescriptor, old.st_size) != 0)
            {
                return errno;
            }
            return error;
        }
    }
    const int error = WriteAll(aDescriptor, aData, aSize, 0);
    if (error != 0)
    {
        return error;
    }
    return ftruncate(aDescriptor, static_cast<off_t>(aSize)) == 0 ? 0 : errno;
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
    if (exists && (S_ISFIFO(old.st_mode) || S_ISSOCK(old.st_mode)))
    {
        mRefusal = "not a regular file";
        return;
    }
    // A file this process may not write is not replaced behind its back either.
    if (exists && access(mTarget.c_str(), W_OK) != 0)
    {
        return;
    }
    int descriptor = -1;
    if (!exists || (S_ISREG(old.st_mode) && old.st_nlink == 1))
    {
        SweepAbandonedTemporaries(mTarget);
        descriptor = openTemporary(old, exists);
    }
    if (descriptor < 0 && exists)
    {
        // Not truncated here: the old content stays until the new one is all there (commit).
        descriptor = open(mTarget.c_str(), O_WRONLY | O_CLOEXEC);
        mInPlaceRegular = descriptor >= 0 && S_ISREG(old.st_mode);
    }
    if (descriptor < 0)
    {
        return;
    }
    mDescriptor = descriptor;
    // Each write of the stream goes through pass(), which keeps the system's reason when one fails.
    const cookie_io_functions_t functions = {nullptr, &tcOutputFile::pass, nullptr, nullptr};
    if ((mStream = fopencookie(this, "w", functions)) == nullptr)
    {
        discard();
        return;
    }
    constexpr std::size_t kBufferBytes = 64 * 1024;
    // Not cleared: stdio fills it before it passes it on, and a small output never touches most of its pages.
    mBuffer.reset(new char[kBufferBytes]);  // make_unique would clear it
    std::setvbuf(mStream, mBuffer.get(), _IOFBF, kBufferBytes);
}

ssize_t tcOutputFile::pass(void* apFile, const char* apData, std::size_t aSize)
{
    tcOutputFile& file = *static_cast<tcOutputFile*>(apFile);
    if (file.mInPlaceRegular)
    {
        // Gathered, so that the old content changes only once all of the new one can be written (commit).
        try
        {
            file.mData.append(apData, aSize);
        }
        catch (const std::bad_alloc&)
        {
            file.mWriteError = ENOMEM;
        }
    }
    else
    {
        file.mWriteError = WriteAll(file.mDescriptor, apData, aSize, -1);
    }
    if (file.mWriteError != 0)
    {
        errno = file.mWriteError;
        return -1;
    }
    return static_cast<ssize_t>(aSize);
}

// A temporary beside the target that can take the old file's place unchanged (permissions, owner, group); -1
// when there is none, and then the old file is written in place.
int tcOutputFile::openTemporary(const struct stat& aOld, bool aExists)
{
    // Named after the process; a leftover of a live process that had the same number is skipped.
    constexpr int kAttempts = 100;
    int descriptor = -1;
    for (int attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt)
    {
        mTemporary =
            mTarget + kTemporaryInfix + std::to_string(getpid()) + "." + std::to_string(attempt) + kTemporarySuffix;
        descriptor = open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
        {
            break;
        }
    }
    if (descriptor < 0)
    {
        mTemporary.clear();
        return -1;
    }
    if (!aExists)
    {
        return descriptor;
    }
    struct stat created = {};
    const bool sameOwner =
        fstat(descriptor, &created) == 0 && created.st_uid == aOld.st_uid && created.st_gid == aOld.st_gid;
    // The owner first: changing it may clear the set-id bits, which the permissions then restore.
    if ((sameOwner || fchown(descriptor, aOld.st_uid, aOld.st_gid) == 0) &&
        fchmod(descriptor, aOld.st_mode & 07777) == 0)
    {
        return descriptor;
    }
    close(descriptor);
    unlink(mTemporary.c_str());
    mTemporary.clear();
    return -1;
}

tcOutputFile::~tcOutputFile() { discard(); }

void tcOutputFile::discard()
{
    if (mStream != nullptr)
    {
        std::fclose(mStream);
        mStream = nullptr;
    }
    mData.clear();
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

int tcOutputFile::commit()
{
    // Closing the stream passes the last of the output on; a write that failed on the way left its reason.
    std::FILE* stream = mStream;
    mStream = nullptr;
    int error = std::fclose(stream) == 0 ? 0 : (mWriteError != 0 ? mWriteError : EIO);
    if (error == 0 && mInPlaceRegular)
    {
        error = ReplaceInPlace(mDescriptor, mData.data(), mData.size());
    }
    // A file system may report a failed write only when the file is closed.
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    if (close(descriptor) != 0 && error == 0)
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
    discard();
    return 0;
}
