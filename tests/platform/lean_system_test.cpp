// Tests of the static seam that the board tools link: the kernel's calls work, GPIO lines are refused.
#include "sys/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace
{

TEST(LeanSystem, SystemCallsReachTheKernel)
{
    platform::tcSystem& system = platform::sys();
    const int descriptor = system.open("/dev/null", O_RDWR);
    ASSERT_GE(descriptor, 0);
    // Closed on exec: a framework's child processes must not inherit /dev/mem or a device node.
    EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    const char byte = 'x';
    EXPECT_EQ(system.write(descriptor, &byte, 1), 1);
    EXPECT_EQ(system.close(descriptor), 0);
    EXPECT_EQ(system.open("/nonexistent/node", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(LeanSystem, EveryGpioCallFailsWithNoDevice)
{
    platform::tcSystem& system = platform::sys();
    int value = 5;
    const std::vector<std::pair<std::string, std::function<int()>>> calls{
        {"find", [&] { return system.gpioFind("XRESET"); }},
        {"request output", [&] { return system.gpioRequestOutput(0, 1); }},
        {"request input", [&] { return system.gpioRequestInput(0); }},
        {"request events", [&] { return system.gpioRequestEvents(0, platform::teGpioEdge::eeBoth); }},
        {"set", [&] { return system.gpioSetValue(0, 1); }},
        {"get", [&] { return system.gpioGetValue(0); }},
        {"wait", [&] { return system.gpioWaitEvent(0, 0, value); }},
        {"release", [&] { return system.gpioRelease(0); }},
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(errno, ENODEV);
    }
    EXPECT_EQ(value, 5);
}

}  // namespace
