// Inputs of seqforge: opened without blocking, checked to be regular files, then read with every read checked.
#include "seqforge/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

bool Fail(tsInputProblem& arProblem, teInputStatus aStatus, const char* apReason)
{
    arProblem.status = aStatus;
    arProblem.reason = apReason;
    return false;
}

}  // namespace

tcInputFile OpenRegularFile(const char* apPath, tsInputProblem& arProblem)
{
    // Non-blocking, so that opening a FIFO that nobody writes returns at once; a regular file reads as usual.
    const int descriptor = open(apPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        Fail(arProblem, teInputStatus::eeUnopenable, std::strerror(errno));
        return nullptr;
    }
    struct stat status = {};
    std::FILE* file = nullptr;
    // Each step names its own failure, in order; two of them are the same kind.
    if (fstat(descriptor, &status) != 0)
    {  // NOLINT(bugprone-branch-clone)
        Fail(arProblem, teInputStatus::eeUnopenable, std::strerror(errno));
    }
    else if (!S_ISREG(status.st_mode))
    {
        Fail(arProblem, teInputStatus::eeRefused, "not a regular file");
    }
    else if ((file = fdopen(descriptor, "r")) == nullptr)
    {
        Fail(arProblem, teInputStatus::eeUnopenable, std::strerror(errno));
    }
    if (file == nullptr)
    {
        close(descriptor);
    }
    return tcInputFile(file);
}

bool ReadInputRecord(const char* apPath, std::uint64_t aRecordSize, tsInputRecord& arRecord, tsInputProblem& arProblem)
{
    const tcInputFile file = OpenRegularFile(apPath, arProblem);
    if (!file)
    {
        return false;
    }
    struct stat status = {};
    if (fstat(fileno(file.get()), &status) != 0)
    {
        return Fail(arProblem, teInputStatus::eeReadFailed, std::strerror(errno));
    }
    arRecord.fileSize = static_cast<std::uint64_t>(status.st_size);
    arRecord.bytes.clear();
    std::uint8_t chunk[4096];
    errno = 0;
    while (arRecord.bytes.size() < aRecordSize)
    {
        const size_t wanted =
            static_cast<size_t>(std::min<std::uint64_t>(sizeof chunk, aRecordSize - arRecord.bytes.size()));
        const size_t got = std::fread(chunk, 1, wanted, file.get());
        arRecord.bytes.insert(arRecord.bytes.end(), chunk, chunk + got);
        if (got < wanted)
        {
            break;
        }
    }
    if (std::ferror(file.get()) != 0)
    {
        return Fail(arProblem, teInputStatus::eeReadFailed, std::strerror(errno != 0 ? errno : EIO));
    }
    return true;
}
