// Tests of Corvid::tcTempProbe against an emulated i2c-dev: configuration, register conversion, failures.
#include "temp_probe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "captured_run.h"
#include "emulated_i2c_dev.h"
#include "tempprobe_command.h"

namespace
{
using Call = tcEmulatedI2cDev::teCall;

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
        tcEmulatedI2cDev bus;
        bus.setTemperature(test.first, test.second);
        Corvid::tcTempProbe probe(1, 0x4A, bus);
        float celsius = 1000.0f;
        EXPECT_EQ(probe.ReadTemperature(&celsius), 0);
        EXPECT_EQ(celsius, test.celsius);

        tcCommandLine commandLine("tempprobe", {});
        const tsCapturedRun run = Capture([&] { return RunTempprobe(commandLine.argc(), commandLine.argv(), bus); });
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.out, "temperature is " + test.printed + " C\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(TempProbe, ConstructionOpensSelectsAndConfiguresOnceAndAReadIsOneWordRead)
{
    tcEmulatedI2cDev bus;
    {
        Corvid::tcTempProbe probe(1, 0x4A, bus);
        EXPECT_EQ(bus.openedPath(), "/dev/i2c-1");
        EXPECT_EQ(bus.selectedAddress(), 0x4A);
        EXPECT_EQ(bus.configuration(), 0x60);
        float celsius = 0.0f;
        EXPECT_EQ(probe.ReadTemperature(&celsius), 0);
    }
    EXPECT_EQ(bus.callLog(),
              (std::vector<Call>{Call::Open, Call::SelectAddress, Call::SmbusWrite, Call::SmbusRead, Call::Close}));
    EXPECT_EQ(bus.openDescriptors(), 0u);
}

TEST(TempProbe, FailedReadStoresNothing)
{
    struct tsCase
    {
        const char* name;
        int probeAddress;
        Call failing;
        int error;
    };
    const tsCase cases[] = {
        {"word read fails", 0x4A, Call::SmbusRead, EIO},
        {"nobody at the address", 0x48, Call::Close, 0},
        {"no bus", 0x4A, Call::Open, ENOENT},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcEmulatedI2cDev bus;
        if (test.error != 0)
        {
            bus.failCall(test.failing, 1, test.error);
        }
        float celsius = 1000.0f;
        const tsCapturedRun run = Capture(
            [&]
            {
                Corvid::tcTempProbe probe(1, test.probeAddress, bus);
                return probe.ReadTemperature(&celsius);
            });
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(celsius, 1000.0f);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(bus.openDescriptors(), 0u);
    }
}

TEST(TempProbe, FailedConfigurationIsSilentAndTheReadStillWorks)
{
    tcEmulatedI2cDev bus;
    bus.failCall(Call::SmbusWrite, 1, EIO);
    float celsius = 0.0f;
    const tsCapturedRun run = Capture(
        [&]
        {
            Corvid::tcTempProbe probe(1, 0x4A, bus);
            return probe.ReadTemperature(&celsius);
        });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(celsius, 25.0f);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(bus.configuration(), -1);
}
}  // namespace
