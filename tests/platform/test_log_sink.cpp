// The log sink: stream routing, whole messages, perror's text, and captures that nest and restore the sink.
#include "logsink/captured_log.h"
#include "tests/support/captured_streams.h"
#include "logsink/log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace
{

using platform::tcCapturedLog;
using platform::teLogCategory;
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
        platform::tcLogMessage(teLogCategory::eeSensor, c.level).stream()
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
        platform::logSystemError(teLogCategory::eeSpi, "/dev/spidev9.9");
        streams.finish();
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
        EXPECT_EQ(log.text(), "DPA Lock: 3\nDPA failed to lock\ngetExposure: 80000\n");
        EXPECT_EQ(log.text(teLogStream::eeStdout), "DPA Lock: 3\ngetExposure: 80000\n");
        EXPECT_EQ(log.text(teLogStream::eeStderr), "DPA failed to lock\n");
        const std::vector<platform::tsLogRecord> records = log.records();
        ASSERT_EQ(records.size(), 3U);
        EXPECT_EQ(records[1].category, teLogCategory::eeLink);
        EXPECT_EQ(records[1].level, teLogLevel::eeError);
        EXPECT_EQ(records[2].category, teLogCategory::eeBoard);
    }
    streams.finish();
    EXPECT_EQ(streams.out() + streams.err(), "");
}

TEST(tcLogSinkTest, StreamCapturePassesTheOtherStreamToTheSinkItReplaced)
{
    tcCapturedLog outer;
    {
        tcCapturedLog errors(teLogStream::eeStderr);
        {
            tcCapturedLog output(teLogStream::eeStdout);
            LOG(Gpio, Error) << "GPIO line not found: edge refused\n";
            LOG(Gpio, Info) << "GPIO XRESET\t\t1\n";
            LOG(Adc, Warning) << "tcADS7828: no channel 8\n";
            EXPECT_EQ(output.text(), "GPIO XRESET\t\t1\n");
        }
        EXPECT_EQ(errors.text(), "GPIO line not found: edge refused\ntcADS7828: no channel 8\n");
        LOG(Board, Info) << "after the output capture\n";
    }
    EXPECT_EQ(outer.text(), "after the output capture\n");
}

TEST(tcLogSinkTest, EndedCaptureRestoresThePreviousSinkEvenOutOfTurn)
{
    tcCapturedStreams streams;
    auto outer = std::make_unique<tcCapturedLog>();
    auto inner = std::make_unique<tcCapturedLog>();
    LOG(Pwm, Info) << "one\n";
    outer.reset();  // out of turn: the inner capture stays in place
    LOG(Pwm, Info) << "two\n";
    EXPECT_EQ(inner->text(), "one\ntwo\n");
    inner.reset();
    LOG(Pwm, Info) << "three\n";
    LOG(Pwm, Error) << "four\n";
    streams.finish();
    EXPECT_EQ(streams.out(), "three\n");
    EXPECT_EQ(streams.err(), "four\n");
}

}  // namespace
