// Tests of the regbridge command line, run in this process against an emulated spidev.
#include "regbridge/regbridge_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/regbridge/emulated_spidev.h"
#include "tests/tool_support/captured_run.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Call = teSpidevCall;

// Expected standard-error text after any rejected command line, compared whole after whatever
// getopt printed first; it starts with a newline and names the default node.
const std::string kUsage =
    "\nUsage: regbridge [-d <spidevpath>] ADDR [WriteValue]\nDefaults: spidevpath='/dev/spidev0.0'\n";
// The bridge's answer to a read of 0x3322114A, with an SPI escape in it.
const Bytes kReadResponse{0x4A, 0x4A, 0x7A, 0x4D, 0x6A, 0x11, 0x22, 0x7B, 0x33};
// A complete answer to a write: 0x7A opens the packet and 0x7B marks the byte after it, here 0x04,
// as the last of the four payload bytes, so the write counts as confirmed.
const Bytes kWriteResponse{0x7A, 0x84, 0x00, 0x00, 0x7B, 0x04};

// Prepends "regbridge" as argv[0] and runs the tool with its status, standard output and standard
// error captured. The lambda holds commandLine by reference, so the argv it passes is valid only
// while this function runs.
tsCapturedRun RunRegbridgeWith(std::vector<std::string> aArguments)
{
    tcCommandLine commandLine("regbridge", std::move(aArguments));
    return Capture([&] { return RunRegbridge(commandLine.argc(), commandLine.argv()); });
}

// One read opens the node, writes and reads back the SPI mode, sends the command message, clocks
// the response message and closes. In kReadResponse the leading 0x4A bytes are dropped and 0x4D
// 0x6A decodes to 0x4A, giving 4A 11 22 33, printed least significant byte first as 0x3322114A.
TEST(RegbridgeCommandLine, ReadPrintsTheWordWithSixSystemCallsInAll)
{
    tcSpidevSystem bus;
    bus.spidev().queueResponse(kReadResponse);

    const tsCapturedRun run = RunRegbridgeWith({"0x10"});

    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, "Read 0x3322114A from 0x00000010\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(bus.spidevCalls(), (std::vector<Call>{Call::eeOpen, Call::eeWriteMode, Call::eeReadMode, Call::eeMessage,
                                                    Call::eeMessage, Call::eeClose}));
    // After 0x7A the command carries 0x7C, 0x00, the read code 0x10, 0x00, the size 00 04 and the
    // address 00 00 00 10 high byte first, with 0x7B placed before its last byte.
    EXPECT_EQ(bus.spidev().messages().at(0).transmitted,
              (Bytes{0x7A, 0x7C, 0x00, 0x10, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x7B, 0x10}));
}

TEST(RegbridgeCommandLine, WriteSendsTheValueLeastSignificantByteFirst)
{
    // The emulated system holds only /dev/spidev1.0, so the access succeeds only because -d
    // selects that node.
    tcSpidevSystem bus("/dev/spidev1.0");
    // The leading 0x4A is an idle byte ahead of the packet and is skipped.
    bus.spidev().queueResponse({0x4A, 0x7A, 0x84, 0x00, 0x00, 0x7B, 0x04});

    const tsCapturedRun run = RunRegbridgeWith({"-d", "/dev/spidev1.0", "4", "0x12345678"});

    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, "Writing 0x12345678 to 0x00000004\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(bus.calls(Call::eeMessage), 2);
    // The address goes high byte first but the value least significant byte first: 0x12345678
    // becomes 78 56 34 12, with 0x7B inserted before the last byte 0x12.
    EXPECT_EQ(bus.spidev().messages().at(0).transmitted,
              (Bytes{0x7A, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x78, 0x56, 0x34, 0x7B, 0x12}));
    // The tool has closed its descriptor by the time it returns.
    EXPECT_EQ(bus.openDescriptors(), 0);
}

TEST(RegbridgeCommandLine, NumbersAreDecimalHexadecimalOrOctal)
{
    struct tsCase
    {
        std::vector<std::string> arguments;
        std::string out;
    };
    // A leading 0x selects hexadecimal and a leading 0 octal, so "16", "0x10" and "020" all name
    // 16 and "017" writes 15. 0xFFFFFFFF and 4294967295 show that the full 32-bit range is
    // accepted.
    const tsCase cases[] = {
        {{"16"}, "Read 0x3322114A from 0x00000010\n"},
        {{"0x10"}, "Read 0x3322114A from 0x00000010\n"},
        {{"020"}, "Read 0x3322114A from 0x00000010\n"},
        {{"0"}, "Read 0x3322114A from 0x00000000\n"},
        {{"0xFFFFFFFF"}, "Read 0x3322114A from 0xFFFFFFFF\n"},
        {{"4294967295"}, "Read 0x3322114A from 0xFFFFFFFF\n"},
        {{"0x80000000", "4294967295"}, "Writing 0xFFFFFFFF to 0x80000000\n"},
        {{"8", "0"}, "Writing 0x00000000 to 0x00000008\n"},
        {{"8", "017"}, "Writing 0x0000000F to 0x00000008\n"},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.out);
        tcSpidevSystem bus;
        // One argument is a read and two a write, so each case gets the answer its transaction
        // expects and can finish with status 0.
        bus.spidev().queueResponse(test.arguments.size() == 1 ? kReadResponse : kWriteResponse);
        const tsCapturedRun run = RunRegbridgeWith(test.arguments);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.out, test.out);
    }
}

TEST(RegbridgeCommandLine, BadCommandLinesPrintTheUsageAndTouchNoDevice)
{
    struct tsCase
    {
        std::vector<std::string> arguments;
        std::string getoptMessage;  // what the option parser says before the usage
    };
    // A number must consist wholly of digits of its base and fit in 32 bits. Trailing letters, a
    // leading space or plus sign, an empty string, 0x100000000, an overlong decimal and 089 (not
    // octal) are all refused. "-1" is taken by getopt as an option, and -h is an error here,
    // unlike --help.
    const tsCase cases[] = {
        {{}, ""},
        {{"-h"}, ""},
        {{"-h", "0x10"}, ""},
        {{"-x", "0x10"}, "regbridge: invalid option -- 'x'\n"},
        {{"-d"}, "regbridge: option requires an argument -- 'd'\n"},
        {{"-d", "/dev/spidev0.0"}, ""},
        {{"1", "2", "3"}, ""},
        {{"0x1G"}, ""},
        {{"0x10", "12z"}, ""},
        {{"abc"}, ""},
        {{""}, ""},
        {{" 16"}, ""},
        {{"+16"}, ""},
        {{"0x100000000"}, ""},
        {{"99999999999999999999999"}, ""},
        {{"0x10", "-1"}, "regbridge: invalid option -- '1'\n"},
        {{"089"}, ""},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        tcSpidevSystem bus;
        const tsCapturedRun run = RunRegbridgeWith(test.arguments);
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.err, test.getoptMessage + kUsage);
        EXPECT_EQ(run.out, "");
        // Arguments are checked before the device is opened, so no rejected command line reaches
        // spidev.
        EXPECT_TRUE(bus.spidevCalls().empty());
    }
}

TEST(RegbridgeCommandLine, LongHelpGoesToStandardOutputAndTouchesNoDevice)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"}, {"--help", "0x10", "5"}})
    {
        SCOPED_TRACE(testing::PrintToString(arguments));
        tcSpidevSystem bus;
        const tsCapturedRun run = RunRegbridgeWith(arguments);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.err, "");
        // rfind from position 0 can only match at the start, so this checks that the output begins
        // with the usage line.
        EXPECT_EQ(run.out.rfind("Usage: regbridge [-d <spidevpath>] ADDR [WriteValue]\n", 0), 0U);
        EXPECT_NE(run.out.find("default /dev/spidev0.0"), std::string::npos);
        EXPECT_TRUE(bus.spidevCalls().empty());
    }
}

TEST(RegbridgeCommandLine, FailuresGiveTheirMessageAndStatus)
{
    struct tsCase
    {
        const char* name;
        std::string devicePath;
        std::function<void(tcSpidevSystem&)> prepare;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    const auto nothing = [](tcSpidevSystem&) {};
    // The aIoctl-th ioctl on the default node fails: the mode write, the mode read, then the messages.
    const auto failing = [](int aIoctl, int aErrno)
    { return [=](tcSpidevSystem& arBus) { arBus.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", aErrno, aIoctl); }; };
    // Ioctls on the node are counted in order from the mode write, so the first message is the one
    // after the mode read, and its response message is the next.
    constexpr int kFirstMessage = tcSpidevSystem::kModeReadIoctl + 1;
    // In "device missing" the system holds only /dev/spidev0.1, so the default node fails with
    // ENOENT. An empty -d path passes the parser, and the failure shows at the mode step as EBADF.
    // Transfer failures still print the result line after the error, with a read left at zero, and
    // end with kRegbridgeUnconfirmedStatus. An answer without a complete packet ends the same way:
    // 7A 11 22 7B 33 stores three bytes and prints 0x00332211.
    const tsCase cases[] = {
        {"device missing",
         "/dev/spidev0.1",
         nothing,
         {"0x10"},
         -1,
         "",
         "int tcSPIMMMasterBridge::initialize(): Problem opening spidev file: No such file or directory\n"
         "int tcSPIMMMasterBridge::initialize(): spidev file tried: /dev/spidev0.0\n"},
        {"mode not settable",
         "/dev/spidev0.0",
         failing(tcSpidevSystem::kModeWriteIoctl, EINVAL),
         {"0x10"},
         -1,
         "",
         "can't set spi mode: Invalid argument\n"},
        {"mode not readable",
         "/dev/spidev0.0",
         failing(tcSpidevSystem::kModeReadIoctl, EIO),
         {"0x10", "1"},
         -1,
         "",
         "can't set spi mode: Input/output error\n"},
        {"empty device path",
         "/dev/spidev0.0",
         nothing,
         {"-d", "", "0x10"},
         -1,
         "",
         "can't set spi mode: Bad file descriptor\n"},
        {"command phase of a read fails",
         "/dev/spidev0.0",
         failing(kFirstMessage, EIO),
         {"0x10"},
         kRegbridgeUnconfirmedStatus,
         kTransferText + ": error transmitting command packet\nRead 0x00000000 from 0x00000010\n",
         ""},
        {"response phase of a read fails",
         "/dev/spidev0.0",
         failing(kFirstMessage + 1, ETIMEDOUT),
         {"0x10"},
         kRegbridgeUnconfirmedStatus,
         kTransferText + ": error getting response packet\nRead 0x00000000 from 0x00000010\n",
         ""},
        {"command phase of a write fails",
         "/dev/spidev0.0",
         failing(kFirstMessage, EIO),
         {"4", "0x12345678"},
         kRegbridgeUnconfirmedStatus,
         kTransferText + ": error transmitting command packet\nWriting 0x12345678 to 0x00000004\n",
         ""},
        {"response phase of a write fails",
         "/dev/spidev0.0",
         failing(kFirstMessage + 1, EIO),
         {"4", "0x12345678"},
         kRegbridgeUnconfirmedStatus,
         kTransferText + ": error getting response packet\nWriting 0x12345678 to 0x00000004\n",
         ""},
        {"read answered by idle bytes only",
         "/dev/spidev0.0",
         nothing,
         {"0x10"},
         kRegbridgeUnconfirmedStatus,
         "Read 0x00000000 from 0x00000010\n",
         ""},
        {"read answered with three of four bytes",
         "/dev/spidev0.0",
         [](tcSpidevSystem& arBus) { arBus.spidev().queueResponse({0x7A, 0x11, 0x22, 0x7B, 0x33}); },
         {"0x10"},
         kRegbridgeUnconfirmedStatus,
         "Read 0x00332211 from 0x00000010\n",
         ""},
        {"write without the bridge's response",
         "/dev/spidev0.0",
         nothing,
         {"4", "0x12345678"},
         kRegbridgeUnconfirmedStatus,
         "Writing 0x12345678 to 0x00000004\n",
         ""},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcSpidevSystem bus(test.devicePath);
        test.prepare(bus);
        const tsCapturedRun run = RunRegbridgeWith(test.arguments);
        EXPECT_EQ(run.result, test.status);
        EXPECT_EQ(run.out, test.out);
        EXPECT_EQ(run.err, test.err);
        // Every failure, including those during initialization, leaves no descriptor open.
        EXPECT_EQ(bus.openDescriptors(), 0);
    }
}

// getopt keeps its scanning position in globals, so the read parses "0x10" correctly only if each
// run starts option parsing afresh.
TEST(RegbridgeCommandLine, RunsAgainInTheSameProcess)
{
    tcSpidevSystem bus;
    EXPECT_EQ(RunRegbridgeWith({"-h"}).result, -1);
    bus.spidev().queueResponse(kReadResponse);
    const tsCapturedRun run = RunRegbridgeWith({"0x10"});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, "Read 0x3322114A from 0x00000010\n");
}
}  // namespace
