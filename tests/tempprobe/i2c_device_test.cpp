// Tests of Corvid::tcI2CDevice against an emulated i2c-dev: opening, address selection, closing, messages.
#include "i2c_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "captured_run.h"
#include "emulated_i2c_dev.h"
#include "temp_probe.h"

namespace
{
using Call = tcEmulatedI2cDev::teCall;

TEST(I2CDevice, OpenSelectsTheAddressOnTheBusNode)
{
    tcEmulatedI2cDev bus(2, 0x48);
    {
        Corvid::tcI2CDevice device(2, 0x48, bus);
        EXPECT_TRUE(bus.callLog().empty());
        EXPECT_EQ(device.Open(), 0);
        EXPECT_EQ(bus.openedPath(), "/dev/i2c-2");
        EXPECT_EQ(bus.selectedAddress(), 0x48);
        EXPECT_EQ(bus.openDescriptors(), 1u);
        // Opening again does not leave the first descriptor behind.
        EXPECT_EQ(device.Open(), 0);
        EXPECT_EQ(bus.openDescriptors(), 1u);
    }
    EXPECT_EQ(bus.openDescriptors(), 0u);
}

TEST(I2CDevice, OpenFailuresNameTheNodeOrTheIoctl)
{
    struct tsCase
    {
        const char* name;
        int bus;
        int address;
        Call failing;
        int error;
        std::string err;
    };
    const tsCase cases[] = {
        {"node missing", 1, 0x4A, Call::Close, 0, "tcI2CDevice::Open:/dev/i2c-1:: No such file or directory\n"},
        {"node missing on another bus", 12, 0x4A, Call::Close, 0,
         "tcI2CDevice::Open:/dev/i2c-12:: No such file or directory\n"},
        {"node not accessible", 3, 0x4A, Call::Open, EACCES, "tcI2CDevice::Open:/dev/i2c-3:: Permission denied\n"},
        {"address busy", 3, 0x4A, Call::SelectAddress, EBUSY, "tcI2CDevice::Open:ioctl:: Device or resource busy\n"},
        {"address beyond 7 bits", 3, 0x80, Call::Close, 0, "tcI2CDevice::Open:ioctl:: Invalid argument\n"},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcEmulatedI2cDev bus(3);
        if (test.error != 0)
        {
            bus.failCall(test.failing, 1, test.error);
        }
        Corvid::tcI2CDevice device(test.bus, test.address, bus);
        const tsCapturedRun run = Capture([&] { return device.Open(); });
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.err, test.err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(bus.openDescriptors(), 0u);
        // Nothing is left open to close.
        const std::size_t callsBefore = bus.callLog().size();
        EXPECT_EQ(device.Close(), 0);
        EXPECT_EQ(bus.callLog().size(), callsBefore);
    }
}

TEST(I2CDevice, CloseReportsCloseAndForgetsTheDescriptor)
{
    tcEmulatedI2cDev bus;
    Corvid::tcI2CDevice device(1, 0x4A, bus);
    EXPECT_EQ(device.Close(), 0);
    EXPECT_TRUE(bus.callLog().empty());

    ASSERT_EQ(device.Open(), 0);
    EXPECT_EQ(device.Close(), 0);
    EXPECT_EQ(bus.calls(Call::Close), 1);

    bus.failCall(Call::Close, 2, EIO);
    ASSERT_EQ(device.Open(), 0);
    EXPECT_EQ(device.Close(), -1);
    EXPECT_EQ(device.Close(), 0);
    EXPECT_EQ(bus.calls(Call::Close), 2);
}

TEST(I2CDevice, NameIsUnknownForTheProbeToo)
{
    tcEmulatedI2cDev bus;
    Corvid::tcI2CDevice device(1, 0x4A, bus);
    Corvid::tcTempProbe probe(1, 0x4A, bus);
    const Corvid::tcI2CDevice& probeAsDevice = probe;
    EXPECT_STREQ(device.Name(), "Unknown");
    EXPECT_STREQ(probeAsDevice.Name(), "Unknown");
}
}  // namespace
