// The process-wide log sink: the chain of captures, and the standard streams behind it.
#include "logsink/captured_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform
{
namespace
{

// Guards the chain of captures, their records and the writes to the streams: one message is never torn.
std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The innermost capture; each holds the one it replaced.
tcCapturedLog* gInnermost = nullptr;

}  // namespace

teLogStream streamOf(teLogLevel aLevel)
{
    return aLevel == teLogLevel::eeDebug || aLevel == teLogLevel::eeInfo ? teLogStream::eeStdout
                                                                         : teLogStream::eeStderr;
}

void writeLog(const tsLogRecord& aRecord)
{
    const teLogStream stream = streamOf(aRecord.level);
    const std::lock_guard<std::mutex> lock(sinkMutex());
    for (tcCapturedLog* capture = gInnermost; capture != nullptr; capture = capture->mpPrevious)
    {
        if (!capture->mStream || *capture->mStream == stream)
        {
            capture->mRecords.push_back(aRecord);
            return;
        }
    }
    std::FILE* file = stream == teLogStream::eeStdout ? stdout : stderr;
    std::fwrite(aRecord.text.data(), 1, aRecord.text.size(), file);
    std::fflush(file);
}

void logSystemError(teLogCategory aCategory, const char* apWhat)
{
    const int error = errno;
    writeLog({aCategory, teLogLevel::eeError, std::string(apWhat) + ": " + std::strerror(error) + "\n"});
}

tcCapturedLog::tcCapturedLog()
    : tcCapturedLog(std::nullopt)
{
}

tcCapturedLog::tcCapturedLog(teLogStream aStream)
    : tcCapturedLog(std::optional<teLogStream>(aStream))
{
}

tcCapturedLog::tcCapturedLog(std::optional<teLogStream> aStream)
    : mStream(aStream),
      mpPrevious(nullptr)
{
    const std::lock_guard<std::mutex> lock(sinkMutex());
    mpPrevious = gInnermost;
    gInnermost = this;
}

tcCapturedLog::~tcCapturedLog()
{
    // Captures normally end innermost first; one that ends out of turn is taken out of the middle of the chain.
    const std::lock_guard<std::mutex> lock(sinkMutex());
    tcCapturedLog** link = &gInnermost;
    while (*link != nullptr && *link != this)
    {
        link = &(*link)->mpPrevious;
    }
    if (*link == this)
    {
        *link = mpPrevious;
    }
}

std::string tcCapturedLog::text() const { return joined(std::nullopt); }

std::string tcCapturedLog::text(teLogStream aStream) const { return joined(aStream); }

std::string tcCapturedLog::joined(std::optional<teLogStream> aStream) const
{
    const std::lock_guard<std::mutex> lock(sinkMutex());
    std::string all;
    for (const tsLogRecord& record : mRecords)
    {
        if (!aStream || streamOf(record.level) == *aStream)
        {
            all += record.text;
        }
    }
    return all;
}

std::vector<tsLogRecord> tcCapturedLog::records() const
{
    const std::lock_guard<std::mutex> lock(sinkMutex());
    return mRecords;
}

}  // namespace platform
