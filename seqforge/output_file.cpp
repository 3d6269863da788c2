// tcOutputFile: outputs written to a temporary file and renamed over the old one, or in place where needed.
#include "seqforge/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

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

// The process number in a temporary's name "<file>.<pid>.<attempt>.tmp", or 0 when the name is none of ours.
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
    char* end = nullptr;
    const unsigned long owner = std::strtoul(pid, &end, 10);
    if (end == pid || *end != '.' || owner == 0 || owner > static_cast<unsigned long>(INT_MAX))
    {
        return 0;
    }
    const char* attempt = end + 1;
    std::strtoul(attempt, &end, 10);
    if (end == attempt || end != apName + length - suffix)
    {
        return 0;
    }
    return static_cast<pid_t>(owner);
}

// Removes the temporaries of aTarget whose process has ended: a compile killed between creating and renaming
// its output leaves one, and nothing else would ever remove it.
void SweepAbandonedTemporaries(const std::string& aTarget)
{
    const std::string directory = DirectoryOf(aTarget);
    const std::size_t slash = aTarget.rfind('/');
    const std::string prefix = (slash == std::string::npos ? aTarget : aTarget.substr(slash + 1)) + ".";
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
    {
        return;
    }
    while (const dirent* entry = readdir(listing))
    {
        const pid_t owner = TemporaryOwner(entry->d_name, prefix);
        if (owner != 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH)
        {
            unlinkat(dirfd(listing), entry->d_name, 0);
        }
    }
    closedir(listing);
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
        descriptor = open(mTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (descriptor < 0)
    {
        return;
    }
    if ((mStream = fdopen(descriptor, "wb")) == nullptr)
    {
        close(descriptor);
        discard();
        return;
    }
    constexpr std::size_t kBufferBytes = 64 * 1024;
    // Not cleared: stdio fills it before it writes it, and a small output never touches most of its pages.
    mBuffer.reset(new char[kBufferBytes]);  // make_unique would clear it
    std::setvbuf(mStream, mBuffer.get(), _IOFBF, kBufferBytes);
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
        mTemporary = mTarget + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + kTemporarySuffix;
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
