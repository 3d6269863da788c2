// tcCapturedLog: takes the log sink's messages for its lifetime (the test face of the sink).
#pragma once

#include "logsink/log.h"

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform
{

// Installed when constructed, the capture takes every message (or only those bound for one stream, passing the
// others on to the sink it replaced); when it ends the previous sink is back. Captures nest.
class tcCapturedLog
{
public:
    tcCapturedLog();
    explicit tcCapturedLog(teLogStream aStream);
    // Takes every message, and calls aWritten after each one that the thread which made the capture writes, outside
    // the sink's lock: a listener takes the records as they are written (takeRecords), those of other threads with
    // the next of its own.
    explicit tcCapturedLog(std::function<void()> aWritten);
    ~tcCapturedLog();
    tcCapturedLog(const tcCapturedLog&) = delete;
    tcCapturedLog& operator=(const tcCapturedLog&) = delete;

    // Everything taken so far, in order.
    std::string text() const;
    // What was taken for aStream.
    std::string text(teLogStream aStream) const;
    std::vector<tsLogRecord> records() const;
    // Everything taken since the last call, which the capture then no longer holds.
    std::vector<tsLogRecord> takeRecords();

private:
    tcCapturedLog(std::optional<teLogStream> aStream, std::function<void()> aWritten);
    std::string joined(std::optional<teLogStream> aStream) const;

    friend void writeLog(const tsLogRecord& aRecord);

    std::optional<teLogStream> mStream;
    std::function<void()> mWritten;
    std::thread::id mOwner;
    tcCapturedLog* mpPrevious;
    std::vector<tsLogRecord> mRecords;
};

}  // namespace platform
