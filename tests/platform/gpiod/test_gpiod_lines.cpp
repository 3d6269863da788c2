// The Linux backend's GPIO lines on libgpiod, whichever API is built, with the stand-in for the library
// (fake_gpiod.h): lines found by name across chips, start levels, edges, time-outs and the errors' errno.
#include "fake_gpiod.h"
#include "sys/linux_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using fake_gpiod::state;
using fake_gpiod::teDirection;
using fake_gpiod::teEdge;
using platform::teGpioEdge;

// Chips 0, 2 and 10 in a directory of the test's own, as the kernel's gpiochipN devices are in /dev, beside an
// entry that is no chip.
class tcGpiodLinesTest : public ::testing::Test
{
protected:
    // A fresh directory from mkdtemp and a reset fake state keep chips, holds and handle counts
    // from carrying over between tests. The order of the addChip calls fixes the chip indexes used
    // by line(): 0 is gpiochip0, 1 is gpiochip2 and 2 is gpiochip10.
    void SetUp() override
    {
        char directory[] = "/tmp/gpiod-lines-XXXXXX";
        ASSERT_NE(mkdtemp(directory), nullptr);
        mDirectory = directory;
        state() = fake_gpiod::tsState{};
        addChip(0, {"SPARE", "XRESET"});
        addChip(2, {"MCLK_ENABLE"});
        addChip(10, {"A", "B", "C", "TRIGGER_IN"});
        // This name starts like a chip's but is not registered in state(); every lookup below
        // still succeeds with it present.
        touch("gpiochip-not-a-chip");
    }

    // The entries go first because rmdir removes only an empty directory. The handle check catches
    // a chip or line request that the backend left open.
    void TearDown() override
    {
        for (const std::string& entry : mEntries)
        {
            unlink((mDirectory + "/" + entry).c_str());
        }
        rmdir(mDirectory.c_str());
        EXPECT_EQ(state().openHandles, 0) << "a chip or line request was left open";
    }

    void addChip(int aNumber, const std::vector<std::string>& aNames)
    {
        // The file name and chip.path share one directory and name, so each gpiochipN file in the
        // directory has its chip in state().
        const std::string name = "gpiochip" + std::to_string(aNumber);
        touch(name);
        fake_gpiod::tsChip chip;
        chip.path = mDirectory + "/" + name;
        for (const std::string& lineName : aNames)
        {
            chip.lines.push_back(fake_gpiod::tsLine{});
            chip.lines.back().name = lineName;
        }
        state().chips.push_back(chip);
    }

    void touch(const std::string& aName)
    {
        const int descriptor = open((mDirectory + "/" + aName).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(descriptor, 0);
        close(descriptor);
        mEntries.push_back(aName);
    }

    // The stand-in's line at chip aChip (its index in SetUp's order) and offset aOffset.
    static fake_gpiod::tsLine& line(std::size_t aChip, std::size_t aOffset)
    {
        return state().chips[aChip].lines[aOffset];
    }

    std::string mDirectory;
    std::vector<std::string> mEntries;
};

// The expected numbers are chip number times 1000 plus offset: TRIGGER_IN, offset 3 of gpiochip10,
// is 10003, and MCLK_ENABLE, offset 0 of gpiochip2, is 2000.
TEST_F(tcGpiodLinesTest, LinesAreFoundByNameOnEveryChipAsChipTimesAThousandPlusOffset)
{
    platform::tcLinuxSystem linux(mDirectory);
    const struct
    {
        const char* name;
        int line;
    } cases[] = {{"XRESET", 1}, {"SPARE", 0}, {"MCLK_ENABLE", 2000}, {"TRIGGER_IN", 10003}};
    for (const auto& each : cases)
    {
        EXPECT_EQ(linux.gpioFind(each.name), each.line) << each.name;
    }
    // errno is cleared first so that the ENOENT checked is the one this lookup set.
    errno = 0;
    EXPECT_EQ(linux.gpioFind("NO_SUCH_LINE"), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(tcGpiodLinesTest, AChipThatCannotBeOpenedFailsTheLookUpWithItsError)
{
    // Chip index 1 is gpiochip2, the only chip with MCLK_ENABLE, so the lookup has to open it and
    // ends with its EACCES.
    state().chips[1].openError = EACCES;
    platform::tcLinuxSystem linux(mDirectory);
    errno = 0;
    EXPECT_EQ(linux.gpioFind("MCLK_ENABLE"), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(tcGpiodLinesTest, OutputsStartAtTheirLevelAndInputsReadTheLine)
{
    platform::tcLinuxSystem linux(mDirectory);
    ASSERT_EQ(linux.gpioRequestOutput(1, 1), 0);
    EXPECT_TRUE(line(0, 1).held);
    EXPECT_EQ(line(0, 1).consumer, "boardio");
    EXPECT_EQ(line(0, 1).direction, teDirection::eeOutput);
    EXPECT_EQ(line(0, 1).level, 1);
    EXPECT_EQ(linux.gpioSetValue(1, 0), 0);
    EXPECT_EQ(line(0, 1).level, 0);
    EXPECT_EQ(linux.gpioGetValue(1), 0);

    // The line is set high beforehand so that the request's start level 0 is seen to replace it.
    line(1, 0).level = 1;
    ASSERT_EQ(linux.gpioRequestOutput(2000, 0), 0);
    EXPECT_EQ(line(1, 0).level, 0);

    // The input's reads follow the fake line's level as the test changes it between calls.
    line(2, 2).level = 1;
    ASSERT_EQ(linux.gpioRequestInput(10002), 0);
    EXPECT_EQ(line(2, 2).direction, teDirection::eeInput);
    EXPECT_EQ(line(2, 2).edge, teEdge::eeNone);
    EXPECT_EQ(linux.gpioGetValue(10002), 1);
    line(2, 2).level = 0;
    EXPECT_EQ(linux.gpioGetValue(10002), 0);
}

TEST_F(tcGpiodLinesTest, EdgeRequestsDetectTheirEdgesAndEachEdgeGivesTheLevelAfterIt)
{
    const struct
    {
        teGpioEdge asked;
        teEdge detected;
    } cases[] = {{teGpioEdge::eeRising, teEdge::eeRising},
                 {teGpioEdge::eeFalling, teEdge::eeFalling},
                 {teGpioEdge::eeBoth, teEdge::eeBoth}};
    for (const auto& each : cases)
    {
        platform::tcLinuxSystem linux(mDirectory);
        ASSERT_EQ(linux.gpioRequestEvents(10003, each.asked), 0);
        EXPECT_EQ(line(2, 3).direction, teDirection::eeInput);
        EXPECT_EQ(line(2, 3).edge, each.detected);
        // The queue {1, 0} is a rising edge then a falling one; each wait reports the level after
        // its edge, and the third finds the queue empty.
        line(2, 3).pendingEdges = {1, 0};
        int value = -1;
        EXPECT_EQ(linux.gpioWaitEvent(10003, 1000, value), 1);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(linux.gpioWaitEvent(10003, 1000, value), 1);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(linux.gpioWaitEvent(10003, 1000, value), 0);  // none left: the time-out
    }
}

// The time-out reaches the library as it reads it: whole seconds and the rest in nanoseconds (on a 32-bit board
// with 64-bit time, libgpiod 1 reads a time-out of its own 32-bit time_t).
TEST_F(tcGpiodLinesTest, TheTimeOutReachesTheLibraryWhole)
{
    const struct
    {
        std::int64_t microseconds;
        std::int64_t seconds;
        std::int64_t nanoseconds;
    } cases[] = {{0, 0, 0}, {1500000, 1, 500000000}, {999999, 0, 999999000}, {3000000123, 3000, 123000}};
    platform::tcLinuxSystem linux(mDirectory);
    ASSERT_EQ(linux.gpioRequestEvents(0, teGpioEdge::eeBoth), 0);
    for (const auto& each : cases)
    {
        int value = -1;
        EXPECT_EQ(linux.gpioWaitEvent(0, each.microseconds, value), 0);
        EXPECT_EQ(state().waitSeconds, each.seconds) << each.microseconds << " us";
        EXPECT_EQ(state().waitNanoseconds, each.nanoseconds) << each.microseconds << " us";
    }
}

TEST_F(tcGpiodLinesTest, FailuresKeepTheErrnoTheirMessagesName)
{
    platform::tcLinuxSystem linux(mDirectory);
    ASSERT_EQ(linux.gpioRequestEvents(1, teGpioEdge::eeBoth), 0);
    line(1, 0).held = true;  // by another program
    int value = 0;
    const struct
    {
        const char* what;
        std::function<int()> call;
        int error;
    } cases[] = {
        {"a line this backend holds", [&] { return linux.gpioRequestInput(1); }, EBUSY},
        {"a line another program holds", [&] { return linux.gpioRequestOutput(2000, 1); }, EBUSY},
        {"a negative line", [&] { return linux.gpioRequestOutput(-1, 0); }, EINVAL},
        {"a line of a chip that is not there", [&] { return linux.gpioRequestInput(5000); }, ENOENT},
        {"a line past the chip's last", [&] { return linux.gpioRequestInput(2001); }, EINVAL},
        {"a negative time-out", [&] { return linux.gpioWaitEvent(1, -1, value); }, EINVAL},
        {"a wait on a line not requested", [&] { return linux.gpioWaitEvent(0, 0, value); }, EPERM},
        {"a value of a line not requested", [&] { return linux.gpioSetValue(0, 1); }, EPERM},
        {"a release of a line not requested", [&] { return linux.gpioRelease(0); }, EPERM},
    };
    // Each case must fail with -1 and its own errno: 2001 is offset 1 of one-line gpiochip2, so
    // EINVAL, and 5000 names a gpiochip5 that is not there, so ENOENT.
    for (const auto& each : cases)
    {
        errno = 0;
        EXPECT_EQ(each.call(), -1) << each.what;
        EXPECT_EQ(errno, each.error) << each.what;
    }
    // The refused request on 2000 asked for level 1, so a level still at 0 shows the held line was
    // never driven.
    EXPECT_EQ(line(1, 0).level, 0) << "the held line was driven";
}

TEST_F(tcGpiodLinesTest, ReleasedAndDestroyedBackendsGiveTheirLinesBack)
{
    {
        platform::tcLinuxSystem linux(mDirectory);
        ASSERT_EQ(linux.gpioRequestOutput(1, 1), 0);
        ASSERT_EQ(linux.gpioRequestEvents(10003, teGpioEdge::eeRising), 0);
        ASSERT_EQ(linux.gpioRelease(1), 0);
        EXPECT_FALSE(line(0, 1).held);
        EXPECT_EQ(linux.gpioRequestInput(1), 0) << "a released line can be requested again";
        EXPECT_TRUE(line(2, 3).held);
    }
    // The backend went out of scope above, so these checks show that its destruction released the
    // lines it still held.
    EXPECT_FALSE(line(0, 1).held);
    EXPECT_FALSE(line(2, 3).held);
}

}  // namespace
