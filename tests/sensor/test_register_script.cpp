// tc120MXS register scripts: accepted and rejected lines, delays on virtual time, the lock held across a script.
#include "tests/board/sensor_map.h"
#include "tests/sensor/sensor_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace
{

using tcRegisterScriptTest = tcSensorTest;
using tvBytes = std::vector<std::uint8_t>;

const std::string kFromFile = sensor_messages::kFromFile;
const std::string kInitRegisters = sensor_messages::kInitRegisters;
// Every script run prints a blank line, this prefix and the file name on stdout, even when the
// script is rejected or refused.
const std::string kHeader = "\n" + kFromFile + "File: script.txt\n";

TEST_F(tcRegisterScriptTest, ExampleScriptWritesTwoRegistersTenMillisecondsApart)
{
    sensor();
    // Three kinds of line appear here. A # in the first column is a comment. Address 400 is a
    // delay, and 0x2710 makes it 10000 µs. 0x prefixes are accepted in both columns.
    writeFile("script.txt", "# sensor defaults\n3A A40A0\n400 2710\n0x47 0x1\n");
    const std::int64_t start = mBoard.nowUs();
    const std::string out = stdoutOf([this] { sensor().writeRegistersFromFile("script.txt"); });
    // Each written register is echoed as lower-case hex "address: value"; comments and delays
    // print nothing.
    EXPECT_EQ(out, kHeader + "3a: a40a0\n47: 1\n");
    EXPECT_EQ(frames(), (std::vector<tvBytes>{{0x83, 0xA0, 0x0A, 0x40, 0xA0}, {0x84, 0x70, 0x00, 0x00, 0x01}}));
    // The delay runs on the board's virtual clock, so exactly 10000 µs pass without the test
    // waiting.
    EXPECT_EQ(mBoard.nowUs() - start, 10000);
    std::uint32_t value = 0;
    EXPECT_EQ(sensor().readShadowRegister(0x400, value).stage,
              tsSensorResult::eeNeverWritten);  // a delay is no register
}

// A one-line script: whether it must run without throwing, the frames it must send, and, for a
// rejected line, the stream-state line.
struct tsLineCase
{
    std::string text;
    bool accepted;
    std::vector<tvBytes> sent;
    std::string state;  // the stream-state line of a rejected line
};

TEST_F(tcRegisterScriptTest, SingleLinesAreAcceptedOrRejectedByHowTheirNumbersRead)
{
    // Trailing comments, a CR, tabs and 0X prefixes are accepted. An address above 0xFFFF or a
    // value above 0xFFFFFFFF sets the fail bit, and so does a # after blanks. The eof bit is set
    // only when the bad number ends the line. "400 0" is a zero delay and sends nothing.
    const std::vector<tsLineCase> cases{
        {"3A A40A0 # tail", true, {{0x83, 0xA0, 0x0A, 0x40, 0xA0}}, ""},
        {"3A A40A0\r", true, {{0x83, 0xA0, 0x0A, 0x40, 0xA0}}, ""},
        {"\t 0X3a\t0xa40A0", true, {{0x83, 0xA0, 0x0A, 0x40, 0xA0}}, ""},
        {"  # note", false, {}, "eof: 0 good: 0 fail: 1 bad: 0"},
        {"3A zz", false, {}, "eof: 0 good: 0 fail: 1 bad: 0"},
        {"10000 5", false, {}, "eof: 0 good: 0 fail: 1 bad: 0"},
        // A value too large for its width is rejected also where it ends the line.
        {"3A 1FFFFFFFF", false, {}, "eof: 1 good: 0 fail: 1 bad: 0"},
        {"3A 1FFFFFFFF # tail", false, {}, "eof: 0 good: 0 fail: 1 bad: 0"},
        {"12 FFFFFFFF", true, {{0x81, 0x2F, 0xFF, 0xFF, 0xFF}}, ""},
        {"400 0", true, {}, ""},
        // Without a complete address and value there is nothing to write.
        {"", true, {}, ""},
        {"   ", true, {}, ""},
        {"3A", true, {}, ""},
        // An address alone names no value to write, whatever the address: skipped, not rejected.
        {"10000", true, {}, ""},
        {" 1FFFFFFFF \t", true, {}, ""},
        {"10000\r", true, {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh sensor gives an empty shadow, and forgetting earlier transfers leaves only this
        // line's frames to compare.
        mSensor.reset();
        sensor();
        mBoard.sensor().forgetTransfers();
        writeFile("script.txt", c.text + "\n");
        std::string errors;
        bool thrown = false;
        const std::string out = stdoutOf(
            [&]
            {
                errors = stderrOf(
                    [&]
                    {
                        // A rejected line leaves as an exception. Catching it here lets the
                        // captured output still be checked.
                        try
                        {
                            sensor().writeRegistersFromFile("script.txt");
                        }
                        catch (const std::exception&)
                        {
                            thrown = true;
                        }
                    });
            });
        EXPECT_EQ(thrown, !c.accepted);
        EXPECT_EQ(frames(), c.sent);
        if (c.accepted)
        {
            EXPECT_EQ(errors, "");
        }
        else
        {
            // The error numbers lines from 1, quotes the line as written, and then gives the
            // stream state.
            EXPECT_EQ(errors, "\nError writing registers: script.txt 1: " + c.text + "\n" + c.state + "\n");
            EXPECT_EQ(out, kHeader);
        }
    }
}

TEST_F(tcRegisterScriptTest, RejectedLineKeepsEarlierWritesAndNamesItsLineNumber)
{
    sensor();
    writeFile("script.txt", "# header\n12 FFFFFFFF\n\n3A zz\n47 1\n");
    std::string errors;
    stdoutOf(
        [&]
        { errors = stderrOf([&] { EXPECT_THROW(sensor().writeRegistersFromFile("script.txt"), std::exception); }); });
    EXPECT_EQ(errors, "\nError writing registers: script.txt 4: 3A zz\neof: 0 good: 0 fail: 1 bad: 0\n");
    EXPECT_EQ(frames(), (std::vector<tvBytes>{{0x81, 0x2F, 0xFF, 0xFF, 0xFF}}));
    std::uint32_t value = 0;
    EXPECT_EQ(sensor().readShadowRegister(0x12, value).stage, tsSensorResult::eeDone);
    EXPECT_EQ(value, 0xFFFFFFFFU);
    // The lock was released as the exception left: the next write goes out.
    sensor().writeRegister(0x47, 2);
    EXPECT_EQ(frameCount(), 2U);
}

// An address alone, even one too large, is skipped: the lines after it are still played.
TEST_F(tcRegisterScriptTest, AddressAloneIsSkippedAndTheScriptGoesOn)
{
    sensor();
    // "10000" and "3A" carry no value and are skipped, so only 47 = 1 is sent and echoed.
    writeFile("script.txt", "10000\n3A\n47 1\n");
    std::string errors;
    const std::string out =
        stdoutOf([&] { errors = stderrOf([this] { sensor().writeRegistersFromFile("script.txt"); }); });
    EXPECT_EQ(errors, "");
    EXPECT_EQ(out, kHeader + "47: 1\n");
    EXPECT_EQ(frames(), (std::vector<tvBytes>{{0x84, 0x70, 0x00, 0x00, 0x01}}));
}

TEST_F(tcRegisterScriptTest, InitRegistersStartsTheClockAndPlaysTheBoardScript)
{
    mStart = teStart::eeReleased;
    sensor();
    writeFile("120MXS_registers.txt", "3A A40A0\n");
    const std::int64_t start = mBoard.nowUs();
    const std::string out = stdoutOf([this] { sensor().SensorInitRegisters(); });
    EXPECT_EQ(out, kInitRegisters + ": Configuring initial settings \n" + kFromFile +
                       "File: 120MXS_registers.txt\n3a: a40a0\n" + kInitRegisters + ": Done!\n");
    EXPECT_EQ(mBoard.gpio().level("MCLK_ENABLE"), 1);
    // The clock ran 10 µs before the frame went out.
    EXPECT_EQ(mBoard.timeline().history("MCLK_ENABLE"),
              (std::vector<std::pair<std::int64_t, std::uint64_t>>{{start, 1}}));
    EXPECT_EQ(mBoard.nowUs(), start + 10);
    EXPECT_EQ(frameCount(), 1U);
}

TEST_F(tcRegisterScriptTest, MissingScriptShowsOnlyTheHeaderAndWritesNothing)
{
    sensor();
    // Without 120MXS_registers.txt the start-up still prints its framing lines and the file
    // header, and sends nothing.
    const std::string out = stdoutOf([this] { sensor().SensorInitRegisters(); });
    EXPECT_EQ(out, kInitRegisters + ": Configuring initial settings \n" + kFromFile + "File: 120MXS_registers.txt\n" +
                       kInitRegisters + ": Done!\n");
    EXPECT_EQ(frameCount(), 0U);
}

// A script that is no regular file is not read (a FIFO would hang the start-up): said so, nothing written.
TEST_F(tcRegisterScriptTest, ScriptThatIsNoRegularFileIsRefusedUnread)
{
    sensor();
    // No writer ever opens this pipe, so the call returns only because it reports the file on
    // stderr without reading it.
    ASSERT_EQ(mkfifo("script.txt", 0600), 0);
    std::string errors;
    const std::string out =
        stdoutOf([&] { errors = stderrOf([this] { sensor().writeRegistersFromFile("script.txt"); }); });
    EXPECT_EQ(out, kHeader);
    EXPECT_EQ(errors, kFromFile + ": script.txt: not a regular file\n");
    EXPECT_EQ(frameCount(), 0U);
}

// A board on which the script's delay gives another thread time to try a register write.
class tcRacingDelayBoard : public emu::tcEmulatedBoard
{
public:
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override
    {
        // Only the 7 µs delay from "400 7" (7000 ns) triggers the hook, and clearing the hook
        // makes it fire once.
        if (mOnDelay && apRequest->tv_sec == 0 && apRequest->tv_nsec == 7000)
        {
            // The hook runs on the script's thread while the script sleeps, still holding the
            // register lock.
            mOnDelay();
            mOnDelay = nullptr;
        }
        return emu::tcEmulatedBoard::nanosleep(apRequest, apRemaining);
    }
    std::function<void()> mOnDelay;
};

TEST_F(tcRegisterScriptTest, ScriptHoldsTheRegisterLockAcrossItsDelays)
{
    tcRacingDelayBoard board;
    platform::setSystem(board);
    std::thread writer;
    {
        const platform::tcCapturedLog quiet(platform::teLogStream::eeStdout);
        tc120MXS sensor("/dev/spidev0.0");
        writeFile("script.txt", "1 1\n400 7\n2 2\n");
        board.mOnDelay = [&]
        {
            // The writer holds the sensor by reference, so it is joined before the block ends and
            // the sensor is destroyed.
            writer = std::thread([&sensor] { sensor.writeRegister(5, 5); });
            // 100 ms of real time gives the writer every chance to send before the script's write
            // of 2 to register 2, if the lock allowed it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        sensor.writeRegistersFromFile("script.txt");
        writer.join();
    }
    std::vector<tvBytes> sent;
    for (const auto& transfer : board.sensor().transfers())
    {
        sent.push_back(transfer.bytes);
    }
    // Register 5 comes last because the writer waited until the whole script, including the write
    // after the delay, had finished.
    EXPECT_EQ(sent,
              (std::vector<tvBytes>{
                  {0x80, 0x10, 0x00, 0x00, 0x01}, {0x80, 0x20, 0x00, 0x00, 0x02}, {0x80, 0x50, 0x00, 0x00, 0x05}}));
}

}  // namespace
