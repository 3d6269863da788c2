// tcCapturedLog: takes the log sink's messages for its lifetime (the test face of the sink).
#pragma once

#include "logsink/log.h"

#include <optional>
#include <string>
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
    ~tcCapturedLog();
    tcCapturedLog(const tcCapturedLog&) = delete;
    tcCapturedLog& operator=(const tcCapturedLog&) = delete;

    // Everything taken so far, in order.
    std::string text() const;
    // What was taken for aStream.
    std::string text(teLogStream aStream) const;
    std::vector<tsLogRecord> records() const;

private:
    explicit tcCapturedLog(std::optional<teLogStream> aStream);
    std::string joined(std::optional<teLogStream> aStream) const;

    friend void writeLog(const tsLogRecord& aRecord);

    std::optional<teLogStream> mStream;
    tcCapturedLog* mpPrevious;
    std::vector<tsLogRecord> mRecords;
};

}  // namespace platform
