// The log sink of the platform and the plug-in: LOG(Category, Level) << ... writes one whole message.
#pragma once

#include <sstream>
#include <string>

namespace platform
{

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

// The component a message comes from, with the least level it prints: every level unless the environment's
// "HIRESCAM_LOG_LEVELS" (such as "Fpga:Warning,Link:Error"; "*" names every category) raises it, so a busy board
// can quiet a chatty component; errors always print. Declared with LOG_DEFINE_CATEGORY where it is used, so a component adds its own.
class tcLogCategory
{
public:
    // apName must outlive the category (a string literal).
    explicit tcLogCategory(const char* apName);
    tcLogCategory(const tcLogCategory&) = delete;
    tcLogCategory& operator=(const tcLogCategory&) = delete;

    const char* name() const { return mpName; }
    bool prints(teLogLevel aLevel) const { return aLevel >= mThreshold; }

private:
    const char* mpName;
    teLogLevel mThreshold;
};

// One message as the sink receives it. The text is written exactly as given: no prefix, and a line ends only where
// the text has its '\n' (progress such as "Opening spidev..." is finished by a later message).
struct tsLogRecord
{
    const tcLogCategory* category;
    teLogLevel level;
    std::string text;
};

// Hands aRecord to the sink in one piece: the innermost capture that takes it, otherwise its stream, flushed, so
// that standard output and standard error interleave in a pipe as they do on a terminal. Thread-safe. The
// category's threshold is the caller's to apply (LOG does).
void writeLog(const tsLogRecord& aRecord);

// A message being built; the whole text goes to the sink when the object ends (at the end of the LOG statement).
// Numbers are written in the classic locale, whatever the process's global locale: the texts are the board's own.
class tcLogMessage
{
public:
    tcLogMessage(const tcLogCategory& aCategory, teLogLevel aLevel);
    ~tcLogMessage() { writeLog({&mCategory, mLevel, mText.str()}); }
    tcLogMessage(const tcLogMessage&) = delete;
    tcLogMessage& operator=(const tcLogMessage&) = delete;

    std::ostream& stream() { return mText; }

private:
    const tcLogCategory& mCategory;
    teLogLevel mLevel;
    std::ostringstream mText;
};

// Turns LOG's stream expression into void, so that LOG can be the other branch of a conditional.
struct tsLogVoidify
{
    void operator&(std::ostream& /*aStream*/) const {}
};

// What perror(apWhat) printed: "<apWhat>: <the text of errno>\n" at Error level; errno is read first of all.
void logSystemError(const tcLogCategory& aCategory, const char* apWhat);

}  // namespace platform

// LOG_DEFINE_CATEGORY(Gpio) at namespace scope defines the category Gpio for the LOG statements that see it;
// LOG_DECLARE_CATEGORY(Gpio) in a header lets the other files of the component use it too.
#define LOG_DECLARE_CATEGORY(name) const ::platform::tcLogCategory& logCategory##name();
#define LOG_DEFINE_CATEGORY(name)                                                                                      \
    const ::platform::tcLogCategory& logCategory##name()                                                               \
    {                                                                                                                  \
        static const ::platform::tcLogCategory category(#name);                                                        \
        return category;                                                                                               \
    }

// LOG(Gpio, Error) << "GPIO " << pin << ": not a line\n"; below the category's threshold nothing is formatted.
#define LOG(category, level)                                                                                           \
    !logCategory##category().prints(::platform::teLogLevel::ee##level)                                                 \
        ? (void)0                                                                                                      \
        : ::platform::tsLogVoidify() & /* NOLINT(bugprone-macro-parentheses): the statement goes on with << */         \
              ::platform::tcLogMessage(logCategory##category(), ::platform::teLogLevel::ee##level).stream()
