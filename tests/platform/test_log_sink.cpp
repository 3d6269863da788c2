// The log sink: stream routing, whole messages, perror's text, captures that nest and restore the sink, a listener
// that takes each message as it is written, the categories' thresholds from the environment, and numbers in the
// classic locale.
#include "logsink/captured_log.h"
#include "logsink/log.h"
#include "tests/support/captured_streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Each category also gets an accessor, such as logCategorySensor(), used below where the category
// object itself is needed. Quiet is used only by the threshold test.
LOG_DEFINE_CATEGORY(Sensor)
LOG_DEFINE_CATEGORY(Power)
LOG_DEFINE_CATEGORY(Spi)
LOG_DEFINE_CATEGORY(Fpga)
LOG_DEFINE_CATEGORY(Link)
LOG_DEFINE_CATEGORY(Board)
LOG_DEFINE_CATEGORY(Gpio)
LOG_DEFINE_CATEGORY(Adc)
LOG_DEFINE_CATEGORY(Pwm)
LOG_DEFINE_CATEGORY(Quiet)

using platform::tcCapturedLog;
using platform::tcLogCategory;
using platform::teLogLevel;
using platform::teLogStream;

struct tsRoutingCase
{
    teLogLevel level;
    bool toStdout;
};

TEST(tcLogSinkTest, EachLevelReachesItsStreamFlushedBeforeLogReturns)
{
    const tsRoutingCase cases[] = {
        {teLogLevel::eeDebug, true},
        {teLogLevel::eeInfo, true},
        {teLogLevel::eeWarning, false},
        {teLogLevel::eeError, false},
    };
    for (const tsRoutingCase& c : cases)
    {
        tcCapturedStreams streams;
        // Debug and Info must go to stdout, Warning and Error to stderr, as the routing table
        // says.
        platform::tcLogMessage(logCategorySensor(), c.level).stream()
            << "level " << static_cast<int>(c.level) << ": ready\n";
        const std::string expected = "level " + std::to_string(static_cast<int>(c.level)) + ": ready\n";
        // Read before the capture ends: the bytes are already at the descriptor, as on a terminal.
        EXPECT_EQ(streams.out(), c.toStdout ? expected : "") << static_cast<int>(c.level);
        EXPECT_EQ(streams.err(), c.toStdout ? "" : expected) << static_cast<int>(c.level);
    }
}

TEST(tcLogSinkTest, ProgressWithoutNewlineIsWrittenAsIsAndFinishedByTheNextMessage)
{
    tcCapturedStreams streams;
    LOG(Power, Info) << "powerUp: Opening spidev...";
    // Text with no newline is written at once; it is not held back until a line is complete.
    EXPECT_EQ(streams.out(), "powerUp: Opening spidev...");
    LOG(Power, Info) << "Done!\n";
    EXPECT_EQ(streams.out(), "powerUp: Opening spidev...Done!\n");
}

TEST(tcLogSinkTest, SystemErrorReadsAsPerrorDoes)
{
    const int errors[] = {ENOENT, EBUSY, EIO, EINTR};
    for (const int error : errors)
    {
        tcCapturedStreams streams;
        errno = error;
        std::perror("/dev/spidev9.9");
        errno = error;
        platform::logSystemError(logCategorySpi(), "/dev/spidev9.9");
        streams.finish();
        // perror and logSystemError each wrote one line. If the two halves of stderr are the same,
        // the sink's line matches perror's exactly, whatever the error text.
        const std::string perrorLine = streams.err().substr(0, streams.err().size() / 2);
        EXPECT_EQ(streams.err(), perrorLine + perrorLine) << error;
        EXPECT_EQ(streams.out(), "");
    }
}

TEST(tcLogSinkTest, ManipulatorsStayWithTheirMessage)
{
    tcCapturedLog log;
    LOG(Fpga, Debug) << std::hex << 255 << '\n';
    LOG(Fpga, Debug) << 255 << '\n';
    // std::hex applied in the first message does not carry into the second, so each message starts
    // with default formatting.
    EXPECT_EQ(log.text(), "ff\n255\n");
}

TEST(tcLogSinkTest, CaptureTakesBothStreamsInOrderWithCategoryAndLevel)
{
    tcCapturedStreams streams;
    {
        tcCapturedLog log;
        LOG(Link, Info) << "DPA Lock: 3\n";
        LOG(Link, Error) << "DPA failed to lock\n";
        LOG(Board, Info) << "getExposure: 80000\n";
        // A capture with no stream named takes both streams in the order written; text() with a
        // stream filters that order.
        EXPECT_EQ(log.text(), "DPA Lock: 3\nDPA failed to lock\ngetExposure: 80000\n");
        EXPECT_EQ(log.text(teLogStream::eeStdout), "DPA Lock: 3\ngetExposure: 80000\n");
        EXPECT_EQ(log.text(teLogStream::eeStderr), "DPA failed to lock\n");
        const std::vector<platform::tsLogRecord> records = log.records();
        ASSERT_EQ(records.size(), 3U);
        // A record points at the category object itself, so the test compares addresses.
        EXPECT_EQ(records[1].category, &logCategoryLink());
        EXPECT_EQ(records[1].level, teLogLevel::eeError);
        EXPECT_STREQ(records[2].category->name(), "Board");
    }
    streams.finish();
    // Nothing captured reached the real streams.
    EXPECT_EQ(streams.out() + streams.err(), "");
}

TEST(tcLogSinkTest, StreamCapturePassesTheOtherStreamToTheSinkItReplaced)
{
    tcCapturedLog outer;
    {
        tcCapturedLog errors(teLogStream::eeStderr);
        {
            tcCapturedLog output(teLogStream::eeStdout);
            // The stdout-only capture passes this error to the stderr capture it replaced, which
            // keeps it.
            LOG(Gpio, Error) << "GPIO line not found: edge refused\n";
            LOG(Gpio, Info) << "GPIO XRESET\t\t1\n";
            LOG(Adc, Warning) << "tcADS7828: no channel 8\n";
            EXPECT_EQ(output.text(), "GPIO XRESET\t\t1\n");
        }
        EXPECT_EQ(errors.text(), "GPIO line not found: edge refused\ntcADS7828: no channel 8\n");
        LOG(Board, Info) << "after the output capture\n";
    }
    // The outer capture sees only what neither inner capture took: the Info written after the
    // stdout capture ended, passed on by the stderr capture.
    EXPECT_EQ(outer.text(), "after the output capture\n");
}

TEST(tcLogSinkTest, EndedCaptureRestoresThePreviousSinkEvenOutOfTurn)
{
    tcCapturedStreams streams;
    auto outer = std::make_unique<tcCapturedLog>();
    auto inner = std::make_unique<tcCapturedLog>();
    LOG(Pwm, Info) << "one\n";
    // Ending the outer capture first leaves the inner one as the sink, so "two" still goes to it.
    outer.reset();  // out of turn: the inner capture stays in place
    LOG(Pwm, Info) << "two\n";
    EXPECT_EQ(inner->text(), "one\ntwo\n");
    inner.reset();
    // With both captures gone, messages go to the real streams again, split by level.
    LOG(Pwm, Info) << "three\n";
    LOG(Pwm, Error) << "four\n";
    streams.finish();
    EXPECT_EQ(streams.out(), "three\n");
    EXPECT_EQ(streams.err(), "four\n");
}

TEST(tcLogSinkTest, AListeningCaptureIsCalledAsEachMessageIsWritten)
{
    tcCapturedStreams streams;
    std::vector<std::string> heard;
    {
        tcCapturedLog* listening = nullptr;
        // The listener reads through `listening`, set after construction; that is enough, since
        // the callback runs only when a message is written.
        tcCapturedLog log(
            [&]
            {
                for (const platform::tsLogRecord& record : listening->takeRecords())
                {
                    heard.push_back(record.text);
                }
            });
        listening = &log;
        LOG(Sensor, Info) << "Verifying voltages...";
        // The callback runs for a message without a newline too, before any later message.
        ASSERT_EQ(heard, std::vector<std::string>{"Verifying voltages..."}) << "heard before the next message";
        LOG(Adc, Error) << "tcADS7828: no channel 8\n";
        EXPECT_EQ(heard.size(), 2U);
        {
            tcCapturedLog inner;  // an inner capture takes its messages past the listener
            LOG(Sensor, Info) << "inner\n";
        }
        // Messages taken by the inner capture never reach the outer listener.
        EXPECT_EQ(heard.size(), 2U);
        // takeRecords empties the list, so what the listener took is not returned again.
        EXPECT_TRUE(log.takeRecords().empty()) << "each record is taken once";
    }
    streams.finish();
    EXPECT_EQ(streams.out() + streams.err(), "");
}

// Sets "HIRESCAM_LOG_LEVELS" for one scope; categories made meanwhile take their thresholds from it.
class tcLogLevelsSetting
{
public:
    // Overwrites any value already there; the copy operations are deleted so the variable is unset
    // exactly once.
    explicit tcLogLevelsSetting(const char* apSetting) { setenv("HIRESCAM_LOG_LEVELS", apSetting, 1); }
    ~tcLogLevelsSetting() { unsetenv("HIRESCAM_LOG_LEVELS"); }
    tcLogLevelsSetting(const tcLogLevelsSetting&) = delete;
    tcLogLevelsSetting& operator=(const tcLogLevelsSetting&) = delete;
};

TEST(tcLogSinkTest, EachCategoryPrintsFromTheLevelItsSettingNames)
{
    struct tsThresholdCase
    {
        const char* setting;
        const char* category;
        teLogLevel level;
        bool prints;
    };
    const tsThresholdCase cases[] = {
        {"", "Fpga", teLogLevel::eeDebug, true},  // by default everything prints
        {"Fpga:Warning", "Fpga", teLogLevel::eeInfo, false},
        {"Fpga:Warning", "Fpga", teLogLevel::eeWarning, true},
        {"Fpga:Warning", "Link", teLogLevel::eeDebug, true},
        {"Fpga:Warning", "FpgaX", teLogLevel::eeDebug, true},  // names match whole
        {"Fpga:Error,Link:Info", "Link", teLogLevel::eeDebug, false},
        {"Fpga:Error,Link:Info", "Fpga", teLogLevel::eeWarning, false},
        {"Fpga:Error,Link:Info", "Fpga", teLogLevel::eeError, true},
        {"*:Error,Link:Debug", "Link", teLogLevel::eeDebug, true},  // a later entry wins
        {"*:Error,Link:Debug", "Board", teLogLevel::eeWarning, false},
        {"Link:Debug,*:Error", "Link", teLogLevel::eeInfo, false},
        {"Fpga:Warning,", "Fpga", teLogLevel::eeInfo, false},  // an empty entry is no entry
    };
    for (const tsThresholdCase& c : cases)
    {
        const tcLogLevelsSetting setting(c.setting);
        // The category is built after the setting is in place, because it takes its threshold when
        // it is made.
        const tcLogCategory category(c.category);
        // Traced row: with "*:Error,Link:Debug", Link's later entry overrides the wildcard, so
        // Debug prints. With the order reversed, the wildcard comes last, so Link stops below
        // Error.
        EXPECT_EQ(category.prints(c.level), c.prints)
            << c.setting << " " << c.category << " level " << static_cast<int>(c.level);
    }
}

TEST(tcLogSinkTest, AMessageBelowItsThresholdIsNeitherFormattedNorWritten)
{
    const tcLogLevelsSetting setting("Quiet:Warning");
    int formatted = 0;
    const auto count = [&formatted] { return ++formatted; };
    tcCapturedLog log;
    // Below Quiet's Warning threshold, count() is never called: the message's arguments are not
    // evaluated at all.
    LOG(Quiet, Info) << "dump " << count() << '\n';
    LOG(Quiet, Warning) << "supply low " << count() << '\n';
    // The Warning message's count() was the first call, so it shows 1.
    EXPECT_EQ(log.text(), "supply low 1\n");
    EXPECT_EQ(formatted, 1);
}

TEST(tcLogSinkTest, AMalformedSettingIsNamedOnceAndTheRestStillApplies)
{
    tcCapturedStreams streams;
    // Three entries are malformed: an unknown level, a missing colon and an empty name. Only
    // "Board:Error" applies.
    const tcLogLevelsSetting setting("Fpga:Loud,Link,:Info,Board:Error");
    const tcLogCategory board("Board");
    const tcLogCategory link("Link");
    streams.finish();
    // Each bad entry is reported once, though two categories read the setting.
    EXPECT_EQ(streams.err(),
              "HIRESCAM_LOG_LEVELS: ignoring \"Fpga:Loud\" (expected Category:Level, the level one of Debug, Info, "
              "Warning, Error)\n"
              "HIRESCAM_LOG_LEVELS: ignoring \"Link\" (expected Category:Level, the level one of Debug, Info, "
              "Warning, Error)\n"
              "HIRESCAM_LOG_LEVELS: ignoring \":Info\" (expected Category:Level, the level one of Debug, Info, "
              "Warning, Error)\n");
    EXPECT_FALSE(board.prints(teLogLevel::eeWarning));
    // The malformed Link entry set nothing, so Link keeps the default and prints from Debug.
    EXPECT_TRUE(link.prints(teLogLevel::eeDebug));
}

// A locale that groups thousands and writes a decimal comma, as a framework's global locale may.
struct tsGroupingPunctuation : std::numpunct<char>
{
    char do_thousands_sep() const override { return ','; }
    char do_decimal_point() const override { return ','; }
    // Groups of three digits with a comma separator; under this locale 10000 would read as 10,000.
    std::string do_grouping() const override { return "\3"; }
};

TEST(tcLogSinkTest, NumbersAreWrittenInTheClassicLocaleWhateverTheGlobalOne)
{
    // std::locale::global returns the old locale, and the test puts it back before checking, so
    // later tests do not run under the grouping locale.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new tsGroupingPunctuation));
    tcCapturedLog log;
    LOG(Board, Info) << "getExposure: " << 10000 << '\n';
    LOG(Power, Info) << "rail 2: " << 2.49634 << '\n';
    std::locale::global(previous);
    // No grouping and a decimal point: the log streams use the classic locale, not the global one.
    EXPECT_EQ(log.text(), "getExposure: 10000\nrail 2: 2.49634\n");
}

}  // namespace
