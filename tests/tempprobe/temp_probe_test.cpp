// Tests of Corvid::tcTempProbe against an emulated i2c-dev: configuration, register conversion, failures.
#include "tempprobe/temp_probe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "tempprobe/tempprobe_command.h"
#include "tests/tempprobe/emulated_i2c_dev.h"
#include "tests/tool_support/captured_run.h"

namespace
{
using Call = teI2cDevCall;
using Transfer = tcEmulatedI2cDev::tsTransfer;

// The two register bytes are read as one 16-bit two's complement value in steps of 1/256 degree.
// For example, 0x19,0x00 is 6400/256 = 25.0, 0xE7,0x00 is -6400/256 = -25.0, 0xFF,0xF0 is -16/256
// = -0.0625, and 0x80,0x00 is -32768/256 = -128.0.
TEST(TempProbe, RegisterBytesConvertToDegrees)
{
    struct tsCase
    {
        std::uint8_t first;  // most significant, sent first
        std::uint8_t second;
        float celsius;
        std::string printed;
    };
    const tsCase cases[] = {
        {0x19, 0x00, 25.0f, "25.00000"},        {0xE7, 0x00, -25.0f, "-25.00000"},
        {0x7F, 0xF0, 127.9375f, "127.93750"},   {0x00, 0x00, 0.0f, "0.00000"},
        {0x01, 0x80, 1.5f, "1.50000"},          {0x00, 0x01, 0.00390625f, "0.00391"},
        {0xFF, 0xFF, -0.00390625f, "-0.00391"}, {0xFF, 0xF0, -0.0625f, "-0.06250"},
        {0x80, 0x00, -128.0f, "-128.00000"},    {0x7F, 0xFF, 127.99609375f, "127.99609"},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.printed);
        tcI2cBusSystem bus;
        bus.sensor().setTemperature(test.first, test.second);
        Corvid::tcTempProbe probe(1, 0x4A);
        // 1000 lies outside the -128 to 128 range any register value gives, so an unchanged value
        // would show that the read stored nothing.
        float celsius = 1000.0f;
        EXPECT_EQ(probe.ReadTemperature(&celsius), 0);
        // Exact float equality holds because every expected value is a multiple of 1/256, which a
        // float represents exactly.
        EXPECT_EQ(celsius, test.celsius);

        // The command reads the same emulated sensor and prints the value rounded to five
        // decimals, so 0.00390625 prints as 0.00391.
        tcCommandLine commandLine("tempprobe", {});
        const tsCapturedRun run = Capture([&] { return RunTempprobe(commandLine.argc(), commandLine.argv()); });
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.out, "temperature is " + test.printed + " C\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(TempProbe, ConstructionOpensSelectsAndConfiguresOnceAndAReadIsOneWordRead)
{
    tcI2cBusSystem bus;
    {
        Corvid::tcTempProbe probe(1, 0x4A);
        // Construction alone has opened the node, selected the address and written the
        // configuration, all before any read.
        EXPECT_EQ(bus.openedPath(), "/dev/i2c-1");
        EXPECT_EQ(bus.sensor().selectedAddress(), 0x4A);
        EXPECT_EQ(bus.sensor().configuration(), 0x60);
        float celsius = 0.0f;
        EXPECT_EQ(probe.ReadTemperature(&celsius), 0);
    }
    // Destroying the probe closes the node. Its whole life is one open, one address selection, one
    // SMBus transfer for the configuration, one for the read, and one close.
    EXPECT_EQ(bus.i2cCalls(),
              (std::vector<Call>{Call::eeOpen, Call::eeSelectAddress, Call::eeSmbus, Call::eeSmbus, Call::eeClose}));
    // The configuration register written, then the temperature register read.
    EXPECT_EQ(bus.sensor().transfers(), (std::vector<Transfer>{{false, 1}, {true, 0}}));
    EXPECT_EQ(bus.openDescriptors(), 0);
}

TEST(TempProbe, FailedReadStoresNothing)
{
    struct tsCase
    {
        const char* name;
        int probeAddress;
        emu::teCall failing;
        int occurrence;  // of the failing call on the node
        int error;       // 0: nothing is made to fail
    };
    // The "nobody at the address" case scripts no failure: a probe at 0x48 finds no sensor,
    // because the emulated sensor answers at 0x4A. The "no bus" case makes the open itself fail
    // with ENOENT.
    const tsCase cases[] = {
        {"word read fails", 0x4A, emu::teCall::eeIoctl, tcI2cBusSystem::kFirstReadIoctl, EIO},
        {"nobody at the address", 0x48, emu::teCall::eeClose, 1, 0},
        {"no bus", 0x4A, emu::teCall::eeOpen, 1, ENOENT},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcI2cBusSystem bus;
        if (test.error != 0)
        {
            bus.failCall(test.failing, bus.nodePath(), test.error, test.occurrence);
        }
        float celsius = 1000.0f;
        const tsCapturedRun run = Capture(
            [&]
            {
                Corvid::tcTempProbe probe(1, test.probeAddress);
                return probe.ReadTemperature(&celsius);
            });
        EXPECT_EQ(run.result, -1);
        // On every failure the output variable keeps its 1000, and nothing is printed on standard
        // output.
        EXPECT_EQ(celsius, 1000.0f);
        EXPECT_EQ(run.out, "");
        // Whichever step failed, destroying the probe inside the lambda leaves no descriptor open.
        EXPECT_EQ(bus.openDescriptors(), 0);
    }
}

TEST(TempProbe, FailedConfigurationIsSilentAndTheReadStillWorks)
{
    tcI2cBusSystem bus;
    // Only the configuration ioctl fails, and the constructor swallows that error without printing
    // a message.
    bus.failCall(emu::teCall::eeIoctl, bus.nodePath(), EIO, tcI2cBusSystem::kConfigurationIoctl);
    float celsius = 0.0f;
    const tsCapturedRun run = Capture(
        [&]
        {
            Corvid::tcTempProbe probe(1, 0x4A);
            return probe.ReadTemperature(&celsius);
        });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(celsius, 25.0f);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // The configuration register reads -1 here, unlike the 0x60 that a successful construction
    // leaves. The read still gives the sensor's 25 degrees with status 0.
    EXPECT_EQ(bus.sensor().configuration(), -1);
}
}  // namespace
