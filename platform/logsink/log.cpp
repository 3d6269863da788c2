// The process-wide log sink: the chain of captures, and the standard streams behind it.
#include "logsink/captured_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

std::optional<teLogLevel> levelNamed(const std::string& aName)
{
    const std::pair<const char*, teLogLevel> levels[] = {
        {"Debug", teLogLevel::eeDebug},
        {"Info", teLogLevel::eeInfo},
        {"Warning", teLogLevel::eeWarning},
        {"Error", teLogLevel::eeError},
    };
    for (const auto& [name, level] : levels)
    {
        if (aName == name)
        {
            return level;
        }
    }
    return std::nullopt;
}

using tcThresholds = std::vector<std::pair<std::string, teLogLevel>>;

// "HIRESCAM_LOG_LEVELS" as Category:Level entries separated by commas, in order (a later entry wins). An entry
// of another form is named once on standard error and otherwise ignored, so a typo does not pass unnoticed.
tcThresholds thresholdsFrom(const std::string& aSetting)
{
    tcThresholds thresholds;
    std::size_t start = 0;
    while (start < aSetting.size())
    {
        std::size_t end = aSetting.find(',', start);
        end = end == std::string::npos ? aSetting.size() : end;
        const std::string entry = aSetting.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
        {
            continue;
        }
        const std::size_t colon = entry.find(':');
        const std::optional<teLogLevel> level =
            colon == std::string::npos ? std::nullopt : levelNamed(entry.substr(colon + 1));
        if (colon == 0 || !level)
        {
            std::fprintf(stderr,
                         "HIRESCAM_LOG_LEVELS: ignoring \"%s\" (expected Category:Level, the level one of Debug, "
                         "Info, Warning, Error)\n",
                         entry.c_str());
        }
        else
        {
            thresholds.emplace_back(entry.substr(0, colon), *level);
        }
    }
    return thresholds;
}

// The entries of the environment's setting, parsed again only when the setting changed (tests set it).
tcThresholds thresholds()
{
    static std::mutex mutex;
    static std::string parsedSetting;
    static tcThresholds parsed;
    const char* setting = std::getenv("HIRESCAM_LOG_LEVELS");
    const std::lock_guard<std::mutex> lock(mutex);
    if (setting == nullptr ? !parsedSetting.empty() : parsedSetting != setting)
    {
        parsedSetting = setting == nullptr ? "" : setting;
        parsed = thresholdsFrom(parsedSetting);
    }
    return parsed;
}

}  // namespace

tcLogCategory::tcLogCategory(const char* apName)
    : mpName(apName),
      mThreshold(teLogLevel::eeDebug)
{
    for (const auto& [category, level] : thresholds())
    {
        if (category == "*" || category == apName)
        {
            mThreshold = level;
        }
    }
}

tcLogMessage::tcLogMessage(const tcLogCategory& aCategory, teLogLevel aLevel)
    : mCategory(aCategory),
      mLevel(aLevel)
{
    mText.imbue(std::locale::classic());
}

teLogStream streamOf(teLogLevel aLevel)
{
    return aLevel == teLogLevel::eeDebug || aLevel == teLogLevel::eeInfo ? teLogStream::eeStdout
                                                                         : teLogStream::eeStderr;
}

void writeLog(const tsLogRecord& aRecord)
{
    const teLogStream stream = streamOf(aRecord.level);
    tcCapturedLog* capture = nullptr;
    {
        const std::lock_guard<std::mutex> lock(sinkMutex());
        capture = gInnermost;
        while (capture != nullptr && capture->mStream && *capture->mStream != stream)
        {
            capture = capture->mpPrevious;
        }
        if (capture == nullptr)
        {
            std::FILE* file = stream == teLogStream::eeStdout ? stdout : stderr;
            std::fwrite(aRecord.text.data(), 1, aRecord.text.size(), file);
            std::fflush(file);
            return;
        }
        capture->mRecords.push_back(aRecord);
        if (!capture->mWritten || capture->mOwner != std::this_thread::get_id())
        {
            return;
        }
    }
    // Only the capture's own thread calls its listener: there the capture lives until this call returns.
    capture->mWritten();
}

void logSystemError(const tcLogCategory& aCategory, const char* apWhat)
{
    const int error = errno;
    writeLog({&aCategory, teLogLevel::eeError, std::string(apWhat) + ": " + std::strerror(error) + "\n"});
}

tcCapturedLog::tcCapturedLog()
    : tcCapturedLog(std::nullopt, nullptr)
{
}

tcCapturedLog::tcCapturedLog(teLogStream aStream)
    : tcCapturedLog(std::optional<teLogStream>(aStream), nullptr)
{
}

tcCapturedLog::tcCapturedLog(std::function<void()> aWritten)
    : tcCapturedLog(std::nullopt, std::move(aWritten))
{
}

tcCapturedLog::tcCapturedLog(std::optional<teLogStream> aStream, std::function<void()> aWritten)
    : mStream(aStream),
      mWritten(std::move(aWritten)),
      mOwner(std::this_thread::get_id()),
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

std::vector<tsLogRecord> tcCapturedLog::takeRecords()
{
    const std::lock_guard<std::mutex> lock(sinkMutex());
    return std::exchange(mRecords, {});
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
