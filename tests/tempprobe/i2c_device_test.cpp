// Tests of Corvid::tcI2CDevice against an emulated i2c-dev: opening, address selection, closing, messages.
#include "tempprobe/i2c_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tempprobe/temp_probe.h"
#include "tests/tempprobe/emulated_i2c_dev.h"
#include "tests/tool_support/captured_run.h"

namespace
{
using Call = teI2cDevCall;
using Transfer = tcEmulatedI2cDev::tsTransfer;

// The emulated sensor sits on bus 2 at 0x48. A device built with the same bus and address opens
// /dev/i2c-2, selects 0x48 and holds one descriptor. Leaving the inner block destroys the device,
// which must close that descriptor.
TEST(I2CDevice, OpenSelectsTheAddressOnTheBusNode)
{
    tcI2cBusSystem bus(2, 0x48);
    {
        Corvid::tcI2CDevice device(2, 0x48);
        // Construction alone makes no i2c-dev call; only Open touches the node.
        EXPECT_TRUE(bus.i2cCalls().empty());
        EXPECT_EQ(device.Open(), 0);
        EXPECT_EQ(bus.openedPath(), "/dev/i2c-2");
        EXPECT_EQ(bus.sensor().selectedAddress(), 0x48);
        EXPECT_EQ(bus.openDescriptors(), 1);
        // Opening again does not leave the first descriptor behind.
        EXPECT_EQ(device.Open(), 0);
        EXPECT_EQ(bus.openDescriptors(), 1);
    }
    EXPECT_EQ(bus.openDescriptors(), 0);
}

TEST(I2CDevice, OpenFailuresNameTheNodeOrTheIoctl)
{
    struct tsCase
    {
        const char* name;
        int bus;
        int address;
        emu::teCall failing;
        int occurrence;  // of the failing call on the node
        int error;       // 0: nothing is made to fail
        std::string err;
    };
    // The emulated node is /dev/i2c-3 in every case, so buses 1 and 12 fail as missing nodes
    // without any scripted failure. An error of 0 skips failCall, so eeClose and its occurrence do
    // nothing in those rows. The 0x80 row is refused by the select ioctl with EINVAL.
    const tsCase cases[] = {
        {"node missing", 1, 0x4A, emu::teCall::eeClose, 1, 0,
         "tcI2CDevice::Open:/dev/i2c-1:: No such file or directory\n"},
        {"node missing on another bus", 12, 0x4A, emu::teCall::eeClose, 1, 0,
         "tcI2CDevice::Open:/dev/i2c-12:: No such file or directory\n"},
        {"node not accessible", 3, 0x4A, emu::teCall::eeOpen, 1, EACCES,
         "tcI2CDevice::Open:/dev/i2c-3:: Permission denied\n"},
        {"address busy", 3, 0x4A, emu::teCall::eeIoctl, tcI2cBusSystem::kSelectIoctl, EBUSY,
         "tcI2CDevice::Open:ioctl:: Device or resource busy\n"},
        {"address beyond 7 bits", 3, 0x80, emu::teCall::eeClose, 1, 0, "tcI2CDevice::Open:ioctl:: Invalid argument\n"},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcI2cBusSystem bus(3);
        if (test.error != 0)
        {
            bus.failCall(test.failing, bus.nodePath(), test.error, test.occurrence);
        }
        Corvid::tcI2CDevice device(test.bus, test.address);
        const tsCapturedRun run = Capture([&] { return device.Open(); });
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.err, test.err);
        EXPECT_EQ(run.out, "");
        // A failed Open leaves no descriptor behind, even when it fails after the node itself was
        // opened.
        EXPECT_EQ(bus.openDescriptors(), 0);
        // Nothing is left open to close.
        const std::size_t callsBefore = bus.i2cCalls().size();
        EXPECT_EQ(device.Close(), 0);
        EXPECT_EQ(bus.i2cCalls().size(), callsBefore);
    }
}

TEST(I2CDevice, CloseReportsCloseAndForgetsTheDescriptor)
{
    tcI2cBusSystem bus;
    Corvid::tcI2CDevice device(1, 0x4A);
    // Close before any Open returns 0 and makes no close call.
    EXPECT_EQ(device.Close(), 0);
    EXPECT_TRUE(bus.i2cCalls().empty());

    ASSERT_EQ(device.Open(), 0);
    EXPECT_EQ(device.Close(), 0);
    EXPECT_EQ(bus.calls(Call::eeClose), 1);

    // With close made to fail with EIO, Close returns -1 once. The following Close makes no call
    // and returns 0, so the descriptor is forgotten even when its close fails, and only two closes
    // are counted in all.
    bus.failCall(emu::teCall::eeClose, bus.nodePath(), EIO);
    ASSERT_EQ(device.Open(), 0);
    EXPECT_EQ(device.Close(), -1);
    EXPECT_EQ(device.Close(), 0);
    EXPECT_EQ(bus.calls(Call::eeClose), 2);
}

TEST(I2CDevice, NameIsUnknownForTheProbeToo)
{
    tcI2cBusSystem bus;
    Corvid::tcI2CDevice device(1, 0x4A);
    Corvid::tcTempProbe probe(1, 0x4A);
    // tcTempProbe converts to a tcI2CDevice reference, and Name called through that base reference
    // gives "Unknown", just as it does for a plain device.
    const Corvid::tcI2CDevice& probeAsDevice = probe;
    EXPECT_STREQ(device.Name(), "Unknown");
    EXPECT_STREQ(probeAsDevice.Name(), "Unknown");
}
}  // namespace
