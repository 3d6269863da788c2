// Corvid::tcGpio armed and disarmed by one thread while another waits for edges (run under ThreadSanitizer too).
#include "boardio/gpio.h"
#include "tests/platform/board_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using tcGpioThreadsTest = tcBoardTest;

// The main thread arms the line, drives it and disarms it 200 times while the waiter loops on 1 ms
// waits; every answer must be -1, 0 or 1, and an answer of 1 must carry a value of 0 or 1.
TEST_F(tcGpioThreadsTest, ArmingWhileAnotherThreadWaitsKeepsEveryWaitAnswerValid)
{
    Corvid::tcGpio trigger;
    const unsigned pin = static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName("TRIGGER_IN"));
    std::atomic<bool> done{false};
    // invalid and edges are written only by the waiter and read after join, so they need no
    // atomics; done does, because both threads use it while the waiter runs.
    int invalid = 0;
    int edges = 0;
    std::thread waiter(
        [&]
        {
            while (!done)
            {
                // Starting at 9 makes an answer of 1 that leaves the value unwritten count as
                // invalid.
                unsigned value = 9;
                const int waited = trigger.WaitForEdge(pin, 1ms, value);
                invalid += waited < -1 || waited > 1 || (waited == 1 && value > 1) ? 1 : 0;
                edges += waited == 1 ? 1 : 0;
            }
        });
    for (int round = 0; round < 200; ++round)
    {
        ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeBothEdges, 1), 0);
        // The drives alternate between 1 and 0, so each round changes the line at most once and at
        // most 200 edges can be seen.
        mBoard.driveLine("TRIGGER_IN", round % 2 == 0 ? 1 : 0);
        ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeBothEdges, 0), 0);
    }
    done = true;
    waiter.join();
    EXPECT_EQ(invalid, 0);
    EXPECT_LE(edges, 200);

    // Still usable afterwards: an armed line delivers the next edge.
    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 1), 0);
    // Driving low first makes the following 1 a rising edge whatever level the loop left.
    mBoard.driveLine("TRIGGER_IN", 0);
    mBoard.driveLine("TRIGGER_IN", 1);
    unsigned value = 0;
    EXPECT_EQ(trigger.WaitForEdge(pin, 1ms, value), 1);
    EXPECT_EQ(value, 1U);
}

TEST_F(tcGpioThreadsTest, RealTimeEventWaitsBlockUntilAnEdgeAndLeaveVirtualTimeAlone)
{
    mBoard.setRealTimeEventWaits(true);
    Corvid::tcGpio trigger;
    const unsigned pin = static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName("TRIGGER_IN"));
    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 1), 0);
    unsigned value = 0;
    // No edge has been driven yet, so the wait times out and answers 0.
    EXPECT_EQ(trigger.WaitForEdge(pin, 1ms, value), 0);

    std::thread driver(
        [this]
        {
            std::this_thread::sleep_for(20ms);
            mBoard.driveLine("TRIGGER_IN", 1);
        });
    // Early wake-ups answer 0; an edge comes long before this many waits have passed.
    int waited = 0;
    // Each wait may last up to 10 s, but early wake-ups answer 0, so the loop retries, bounded at
    // 1000 attempts.
    for (int attempt = 0; attempt < 1000 && waited == 0; ++attempt)
    {
        waited = trigger.WaitForEdge(pin, 10s, value);
    }
    driver.join();
    EXPECT_EQ(waited, 1);
    EXPECT_EQ(value, 1U);
    // The real-time waits left the emulated clock at 0.
    EXPECT_EQ(mBoard.nowUs(), 0);
}

}  // namespace
