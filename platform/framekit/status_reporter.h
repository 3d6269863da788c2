// tcStatusReporter: where a board's status reports (a level and a text) go.
#pragma once

#include <string>

namespace RozEdarur
{

class tcStatusReporter
{
public:
    enum teStatus : int
    {
        eeCaptureStarted = 0,
        eeCaptureEnded = 1,
        eeWarning = 3,
        eeError = 4,
        eeProgress = 6,
    };

    virtual ~tcStatusReporter() = default;
    virtual void report(teStatus aLevel, const std::string& aText) = 0;
};

// Default reporter: one line "status <level>: <text>" on the log, at Info level (standard output).
class tcStdoutStatusReporter : public tcStatusReporter
{
public:
    void report(teStatus aLevel, const std::string& aText) override;
};

}  // namespace RozEdarur
