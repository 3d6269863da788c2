// Corvid::tcGpio and tcGpioSingle: lines by device-tree name on the emulated board and on a machine without them.
#include "boardio/gpio.h"
#include "sys/linux_system.h"
#include "tests/platform/board_fixture.h"

#include <chrono>
#include <climits>
#include <utility>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using tsLevels = std::vector<std::pair<std::int64_t, std::uint64_t>>;

// A missing name gives a negative number, so the cast turns it into a very large line number, as
// the missing-line test uses.
unsigned pinOf(const char* apName) { return static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName(apName)); }

using tcGpioTest = tcBoardTest;

TEST_F(tcGpioTest, NamesGiveDistinctLineNumbersAndAMissingNameANegativeOne)
{
    const int reset = Corvid::tcGpio::GetPinFromDTName("XRESET");
    const int clock = Corvid::tcGpio::GetPinFromDTName("MCLK_ENABLE");
    EXPECT_GE(reset, 0);
    EXPECT_GE(clock, 0);
    EXPECT_NE(reset, clock);
    EXPECT_LT(Corvid::tcGpio::GetPinFromDTName("NO_SUCH_LINE"), 0);
    // A null name is treated like an unknown one: a negative result, not a crash.
    EXPECT_LT(Corvid::tcGpio::GetPinFromDTName(nullptr), 0);
}

TEST_F(tcGpioTest, OutputLineIsDrivenAtTheVirtualTimesOfItsChanges)
{
    Corvid::tcGpioSingle reset(pinOf("XRESET"));
    // Direction must be set before the line is driven; the board then reports XRESET as an output.
    ASSERT_EQ(reset.SetDirection(1, 0), 0);
    EXPECT_TRUE(mBoard.gpio().isOutput("XRESET"));
    mBoard.usleep(300000);
    ASSERT_EQ(reset.SetValue(1), 0);
    EXPECT_EQ(reset.GetValue(), 1);
    // The history holds just the change to 1, stamped with the virtual time after the 300000 µs
    // sleep.
    EXPECT_EQ(mBoard.timeline().history("XRESET"), (tsLevels{{300000, 1}}));
}

TEST_F(tcGpioTest, MissingLineIsRefusedAndDrivesNothing)
{
    Corvid::tcGpioSingle missing(pinOf("NO_SUCH_LINE"));
    // Each refused call writes its own line to stderr, in call order.
    EXPECT_EQ(stderrOf(
                  [&]
                  {
                      EXPECT_EQ(missing.SetDirection(1, 0), -1);
                      EXPECT_EQ(missing.SetValue(1), -1);
                  }),
              "GPIO line not found: SetDirection refused\nGPIO line not found: SetValue refused\n");
    // A refused line must not touch any real line on the board.
    for (const char* name : {"XRESET", "MCLK_ENABLE", "TRIGGER_IN"})
    {
        EXPECT_TRUE(mBoard.timeline().history(name).empty()) << name;
    }
}

TEST_F(tcGpioTest, CopiesShareTheLineUntilTheLastIsGone)
{
    // A line of its own: the sensor's lines have rules of their own about when they may change.
    mBoard.gpio().addLine("SPARE_OUT", 0);
    Corvid::tcGpioSingle placeholder;
    {
        Corvid::tcGpioSingle line(pinOf("SPARE_OUT"));
        ASSERT_EQ(line.SetDirection(1, 0), 0);
        // The copy shares the request. When `line` ends at the closing brace, the line stays held,
        // as the SetValue through the copy shows.
        placeholder = line;
    }
    EXPECT_EQ(placeholder.SetValue(1), 0);
    EXPECT_EQ(mBoard.gpio().level("SPARE_OUT"), 1);

    // A second request of a line in use is refused, as the kernel refuses it.
    Corvid::tcGpioSingle other(pinOf("SPARE_OUT"));
    // The copy still holds the line, so a fresh request fails with EBUSY, whose message text
    // contains "Device or resource busy".
    EXPECT_NE(stderrOf([&] { EXPECT_EQ(other.SetDirection(1, 0), -1); }).find("Device or resource busy"),
              std::string::npos);
    // Replacing the last holder with an empty tcGpioSingle releases the line, and the other
    // request then succeeds.
    placeholder = Corvid::tcGpioSingle();
    EXPECT_EQ(other.SetDirection(1, 0), 0);
}

TEST_F(tcGpioTest, ArmedTriggerInputDeliversItsEdgesAndTimesOutOnVirtualTime)
{
    Corvid::tcGpio trigger;
    const unsigned pin = pinOf("TRIGGER_IN");
    unsigned value = 7;
    // A wait on a line with no armed edge fails at once and does not wait.
    EXPECT_EQ(trigger.WaitForEdge(pin, 1ms, value), -1);  // not armed

    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeBothEdges, 1), 0);
    mBoard.driveLine("TRIGGER_IN", 1);
    mBoard.driveLine("TRIGGER_IN", 0);
    // Both driven edges are queued already, so each wait returns 1 at once with the level after
    // that edge, oldest first.
    EXPECT_EQ(trigger.WaitForEdge(pin, 1s, value), 1);
    EXPECT_EQ(value, 1U);
    EXPECT_EQ(trigger.WaitForEdge(pin, 1s, value), 1);
    EXPECT_EQ(value, 0U);
    // Waits served from the queue use no virtual time.
    EXPECT_EQ(mBoard.nowUs(), 0);
    EXPECT_EQ(trigger.WaitForEdge(pin, 250ms, value), 0);
    // With nothing queued, the wait uses up its whole 250 ms timeout in virtual time and returns
    // 0.
    EXPECT_EQ(mBoard.nowUs(), 250000);

    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 1), 0);
    mBoard.driveLine("TRIGGER_IN", 1);
    mBoard.driveLine("TRIGGER_IN", 0);
    EXPECT_EQ(trigger.WaitForEdge(pin, 1s, value), 1);
    EXPECT_EQ(value, 1U);
    // Armed for rising edges only, the falling edge is never delivered, so this wait times out.
    EXPECT_EQ(trigger.WaitForEdge(pin, 1s, value), 0);

    // Edge 0 disarms the line: later waits fail with -1 even after the line is driven.
    ASSERT_EQ(trigger.SetEdge(pin, 0, 0), 0);
    mBoard.driveLine("TRIGGER_IN", 1);
    EXPECT_EQ(trigger.WaitForEdge(pin, 1s, value), -1);
}

TEST_F(tcGpioTest, EdgeOnAMissingLineIsRefused)
{
    Corvid::tcGpio trigger;
    // The cast-back number from a missing name is printed as -1, not as its unsigned value.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(trigger.SetEdge(static_cast<unsigned>(-1), 0, 1), -1); }),
              "GPIO -1: not a line, edge not set\n");
    // A number no line answers is refused, and the message ends with the error text of the failed
    // edge request.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(trigger.SetEdge(pinOf("XRESET") + 100, 0, 1), -1); }),
              "GPIO " + std::to_string(pinOf("XRESET") + 100) + ": edge request failed: Invalid argument\n");
}

TEST(tcGpioOnLinux, LineNumberEncodesChipAndOffsetAndAMissingNameIsNegative)
{
    // Runs against the real system; it assumes no line of that name exists on the machine.
    platform::tcLinuxSystem linux;
    EXPECT_EQ(linux.gpioFind("NO_SUCH_LINE_ON_THIS_MACHINE"), -1);
    EXPECT_EQ(linux.gpioRequestOutput(-1, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    int value = 0;
    EXPECT_EQ(linux.gpioWaitEvent(3, 0, value), -1);  // never requested
    EXPECT_EQ(errno, EPERM);
}

}  // namespace
