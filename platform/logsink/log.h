// The log sink of the platform and the plug-in: LOG(Category, Level) << ... writes one whole message.
#pragma once

#include <sstream>
#include <string>

namespace platform
{

// The component a message comes from.
enum class teLogCategory
{
    eeFramework,
    eeBoard,
    eeSensor,
    eePower,
    eeFpga,
    eeLink,
    eePwm,
    eePixelShift,
    eeBadPixel,
    eeSpi,
    eeGpio,
    eeAdc,
    eeMutex,
};

// Debug and Info go to standard output, Warning and Error to standard error.
enum class teLogLevel
{
    eeDebug,
    eeInfo,
    eeWarning,
    eeError,
};

enum class teLogStream
{
    eeStdout,
    eeStderr,
};

teLogStream streamOf(teLogLevel aLevel);

// One message as the sink receives it. The text is written exactly as given: no prefix, and a line ends only where
// the text has its '\n' (progress such as "Opening spidev..." is finished by a later message).
struct tsLogRecord
{
    teLogCategory category;
    teLogLevel level;
    std::string text;
};

// Hands aRecord to the sink in one piece: the innermost capture that takes it, otherwise its stream, flushed, so
// that standard output and standard error interleave in a pipe as they do on a terminal. Thread-safe.
void writeLog(const tsLogRecord& aRecord);

// A message being built; the whole text goes to the sink when the object ends (at the end of the LOG statement).
class tcLogMessage
{
public:
    tcLogMessage(teLogCategory aCategory, teLogLevel aLevel)
        : mCategory(aCategory),
          mLevel(aLevel)
    {
    }
    ~tcLogMessage() { writeLog({mCategory, mLevel, mText.str()}); }
    tcLogMessage(const tcLogMessage&) = delete;
    tcLogMessage& operator=(const tcLogMessage&) = delete;

    std::ostream& stream() { return mText; }

private:
    teLogCategory mCategory;
    teLogLevel mLevel;
    std::ostringstream mText;
};

// What perror(apWhat) printed: "<apWhat>: <the text of errno>\n" at Error level; errno is read first of all.
void logSystemError(teLogCategory aCategory, const char* apWhat);

}  // namespace platform

// LOG(Gpio, Error) << "GPIO " << pin << ": not a line\n";
#define LOG(category, level)                                                                                           \
    ::platform::tcLogMessage(::platform::teLogCategory::ee##category, ::platform::teLogLevel::ee##level).stream()
