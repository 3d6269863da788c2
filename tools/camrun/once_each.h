// camrun::tcOnceEach: holds back the log's messages of one stream and passes each different text on once.
#pragma once

#include "logsink/captured_log.h"

#include <optional>

namespace camrun
{

// For its lifetime the messages bound for aStream are held; when it ends each different text goes to the sink
// once, in the order of its first appearance.
class tcOnceEach
{
public:
    explicit tcOnceEach(platform::teLogStream aStream);
    ~tcOnceEach();
    tcOnceEach(const tcOnceEach&) = delete;
    tcOnceEach& operator=(const tcOnceEach&) = delete;

private:
    // Optional so that the capture can end before its records go to the sink.
    std::optional<platform::tcCapturedLog> mCapture;
};

}  // namespace camrun
