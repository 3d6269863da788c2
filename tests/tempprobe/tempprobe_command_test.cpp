// Tests of the tempprobe command line, run in this process against an emulated i2c-dev.
#include "tempprobe/tempprobe_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/tempprobe/emulated_i2c_dev.h"
#include "tests/tool_support/captured_run.h"

namespace
{
using Call = teI2cDevCall;
using Transfer = tcEmulatedI2cDev::tsTransfer;

// Every bad command line prints this usage on standard error, naming the defaults: bus 1 and
// address 0x4a.
const std::string kUsage = "Usage: tempprobe [-b <busnum>] [-a <addr>]\nDefaults: bus = 1, addr=0x4a\n";
// The read failure line shows the status -1 twice: in decimal and as the 32-bit pattern
// 0xffffffff.
const std::string kReadFailure = "unable to read temperature [-1, 0xffffffff]\n";

// Builds the argv that main would receive, with "tempprobe" as the program name, and runs
// RunTempprobe in this process. The command line lives until Capture returns, so argv stays valid
// for the whole run.
tsCapturedRun RunTempprobeWith(std::vector<std::string> aArguments)
{
    tcCommandLine commandLine("tempprobe", std::move(aArguments));
    return Capture([&] { return RunTempprobe(commandLine.argc(), commandLine.argv()); });
}

TEST(TempprobeCommandLine, ReadsWithOneCallOfEachKind)
{
    tcI2cBusSystem bus;
    // With no arguments the defaults apply. The run makes one open, one address selection, the
    // configuration write, the temperature read, and one close.
    const tsCapturedRun run = RunTempprobeWith({});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, "temperature is 25.00000 C\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(bus.i2cCalls(),
              (std::vector<Call>{Call::eeOpen, Call::eeSelectAddress, Call::eeSmbus, Call::eeSmbus, Call::eeClose}));
    EXPECT_EQ(bus.sensor().transfers(), (std::vector<Transfer>{{false, 1}, {true, 0}}));
}

TEST(TempprobeCommandLine, OptionsChooseBusAndAddress)
{
    struct tsCase
    {
        std::vector<std::string> arguments;
        int bus;
        int address;
    };
    // The address is parsed as hexadecimal with or without a 0x or 0X prefix, so "48" means 0x48;
    // the bus is parsed as decimal. A repeated -b keeps the last value. Words after the options
    // are ignored, as "ignored arguments" shows with bus 0.
    const tsCase cases[] = {
        {{}, 1, 0x4A},
        {{"-a", "0x48"}, 1, 0x48},
        {{"-a", "48"}, 1, 0x48},
        {{"-a", "4a"}, 1, 0x4A},
        {{"-a", "0X7f"}, 1, 0x7F},
        {{"-b", "2"}, 2, 0x4A},
        {{"-b", "10", "-a", "0x49"}, 10, 0x49},
        {{"-b", "2", "-b", "3"}, 3, 0x4A},
        {{"-b", "0", "ignored", "arguments"}, 0, 0x4A},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        tcI2cBusSystem bus(test.bus, test.address);
        const tsCapturedRun run = RunTempprobeWith(test.arguments);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.out, "temperature is 25.00000 C\n");
        EXPECT_EQ(bus.openedPath(), "/dev/i2c-" + std::to_string(test.bus));
        EXPECT_EQ(bus.sensor().selectedAddress(), test.address);
    }
}

TEST(TempprobeCommandLine, BadCommandLinesPrintTheUsageWithTheDefaults)
{
    // -h anywhere ends the run with the usage, even after valid options. A bus must be plain
    // decimal digits: letters, trailing characters, an empty value, a sign, a leading space, a 0x
    // prefix and 99999999999 are all refused. An address needs hex digits after an optional 0x.
    // "100000000" is refused while parsing, whereas 0x80 parses and fails only at the select
    // ioctl.
    const std::vector<std::string> cases[] = {
        {"-h"},
        {"-b", "3", "-h"},
        {"-a", "0x48", "-h"},
        {"-x"},
        {"-a"},
        {"-b"},
        {"-b", "abc"},
        {"-b", "2x"},
        {"-b", ""},
        {"-b", "-1"},
        {"-b", " 2"},
        {"-b", "0x2"},
        {"-b", "99999999999"},
        {"-a", "x48"},
        {"-a", "48g"},
        {"-a", ""},
        {"-a", "-1"},
        {"-a", "0x"},
        {"-a", "100000000"},
    };
    for (const std::vector<std::string>& arguments : cases)
    {
        SCOPED_TRACE(testing::PrintToString(arguments));
        tcI2cBusSystem bus;
        const tsCapturedRun run = RunTempprobeWith(arguments);
        // The run returns status -1 and makes no i2c-dev call at all: the command line is rejected
        // before any node is opened.
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.err, kUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(bus.i2cCalls().empty());
    }
}

TEST(TempprobeCommandLine, LongHelpGoesToStandardOutputWithTheDefaultsAndTouchesNoBus)
{
    // --help differs from -h: it prints a longer usage on standard output, names each default, and
    // returns status 0. It also takes effect after an earlier -b 3 without touching bus 3.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"}, {"-b", "3", "--help"}})
    {
        SCOPED_TRACE(testing::PrintToString(arguments));
        tcI2cBusSystem bus;
        const tsCapturedRun run = RunTempprobeWith(arguments);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: tempprobe [-b <busnum>] [-a <addr>]\n", 0), 0U);
        EXPECT_NE(run.out.find("(default 1)"), std::string::npos);
        EXPECT_NE(run.out.find("(default 0x4a)"), std::string::npos);
        EXPECT_TRUE(bus.i2cCalls().empty());
    }
}

TEST(TempprobeCommandLine, FailuresGiveTheirMessagesAndAFailingStatus)
{
    struct tsCase
    {
        const char* name;
        int sensorBus;
        emu::teCall failing;
        int occurrence;  // of the failing call on the node
        int error;       // 0: nothing is made to fail
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    // In "no bus device" the sensor is on bus 2 while the default bus is 1, so the open's own
    // message comes before the read failure line. In "no sensor at the address" the open and the
    // selection succeed, so only the read failure line appears. A failed configuration write still
    // gives status 0 and the temperature.
    const tsCase cases[] = {
        {"no bus device",
         2,
         emu::teCall::eeClose,
         1,
         0,
         {},
         -1,
         "",
         "tcI2CDevice::Open:/dev/i2c-1:: No such file or directory\n" + kReadFailure},
        {"address not selectable",
         1,
         emu::teCall::eeIoctl,
         tcI2cBusSystem::kSelectIoctl,
         EBUSY,
         {},
         -1,
         "",
         "tcI2CDevice::Open:ioctl:: Device or resource busy\n" + kReadFailure},
        {"address beyond 7 bits",
         1,
         emu::teCall::eeClose,
         1,
         0,
         {"-a", "0x80"},
         -1,
         "",
         "tcI2CDevice::Open:ioctl:: Invalid argument\n" + kReadFailure},
        {"no sensor at the address", 1, emu::teCall::eeClose, 1, 0, {"-a", "0x48"}, -1, "", kReadFailure},
        {"temperature read fails",
         1,
         emu::teCall::eeIoctl,
         tcI2cBusSystem::kFirstReadIoctl,
         EIO,
         {},
         -1,
         "",
         kReadFailure},
        {"configuration write fails",
         1,
         emu::teCall::eeIoctl,
         tcI2cBusSystem::kConfigurationIoctl,
         EIO,
         {},
         0,
         "temperature is 25.00000 C\n",
         ""},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcI2cBusSystem bus(test.sensorBus);
        if (test.error != 0)
        {
            bus.failCall(test.failing, bus.nodePath(), test.error, test.occurrence);
        }
        const tsCapturedRun run = RunTempprobeWith(test.arguments);
        EXPECT_EQ(run.result, test.status);
        EXPECT_EQ(run.out, test.out);
        EXPECT_EQ(run.err, test.err);
        // Every failure path closes what it opened.
        EXPECT_EQ(bus.openDescriptors(), 0);
    }
}
}  // namespace
