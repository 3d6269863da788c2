// Trigger-input edges reach the board's Handler, in order, on the framework's delivery thread: from a queue and from
// the trigger GPIO line of the emulated board.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "emulator/emulated_board.h"
#include "framekit/edge_delivery.h"
#include "framekit/gpio_edge_source.h"
#include "sys/system.h"
#include "tests/platform/framekit/framekit_test_board.h"

namespace
{

using RozEdarur::tcEdgeDelivery;
using RozEdarur::tcEdgeQueue;
using RozEdarur::tsEdge;

// Records Handler calls; the board state it reads is written by the test thread meanwhile.
class tcEdgeBoard : public framekit_test::tcMinimalBoard
{
public:
    // Handler runs on the delivery thread while the test thread calls recorded and handlerThreads,
    // so every access to calls and threads takes mMutex; each call appends its pin/value pair and
    // its thread id at the same index.
    void Handler(unsigned int aPin, unsigned int aValue) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        calls.push_back({aPin, aValue});
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the test can inspect it while further Handler calls
    // may still append.
    std::vector<std::pair<unsigned, unsigned>> recorded()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return calls;
    }
    std::vector<std::thread::id> handlerThreads()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return threads;
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<unsigned, unsigned>> calls;
    std::vector<std::thread::id> threads;
};

// Three edges are pushed, with a repeated pin and two values, and they must come back in exactly
// that order, each from a thread other than the test's.
TEST(EdgeDelivery, EdgesReachHandlerInOrderOnTheFrameworkThread)
{
    tcEdgeBoard board;
    tcEdgeQueue edges;
    // No start call follows, so the test relies on construction alone being enough for queued
    // edges to reach board.Handler.
    tcEdgeDelivery delivery(board, edges);
    const std::vector<std::pair<unsigned, unsigned>> sent{{5, 1}, {5, 0}, {7, 1}};
    for (auto [pin, value] : sent)
    {
        edges.push({pin, value});
    }
    // Without this wait, recorded() could run before the delivery thread has called Handler and
    // see fewer than three calls.
    edges.waitUntilDelivered();

    EXPECT_EQ(sent, board.recorded());
    for (std::thread::id id : board.handlerThreads())
    {
        EXPECT_NE(std::this_thread::get_id(), id);
    }
}

// Four feeder threads push 50 edges each, using their index as the pin and a counter 0..49 as the
// value, so 200 edges in all.
TEST(EdgeDelivery, EdgesFromSeveralThreadsAreAllDelivered)
{
    tcEdgeBoard board;
    tcEdgeQueue edges;
    tcEdgeDelivery delivery(board, edges);
    std::vector<std::thread> feeders;
    for (unsigned pin = 0; pin < 4; ++pin)
    {
        feeders.emplace_back(
            [&edges, pin]
            {
                for (unsigned value = 0; value < 50; ++value)
                {
                    edges.push({pin, value});
                }
            });
    }
    for (std::thread& feeder : feeders)
    {
        feeder.join();
    }
    // The feeders are joined first, so all 200 pushes are in the queue before the wait starts.
    edges.waitUntilDelivered();

    auto calls = board.recorded();
    ASSERT_EQ(200u, calls.size());
    // The order is checked per pin only: nextValue[pin] is the value expected next, so pin 2's
    // calls must read 0, 1, 2 and so on, while calls of different pins may interleave freely.
    std::vector<unsigned> nextValue(4, 0);
    for (auto [pin, value] : calls)
    {
        EXPECT_EQ(nextValue[pin]++, value) << "edges of one feeder stay in order";
    }
}

// An edge pushed after stop must not reach Handler, so the count stays at the one edge delivered
// before it.
TEST(EdgeDelivery, StopEndsDeliveryAndLaterEdgesAreDropped)
{
    tcEdgeBoard board;
    tcEdgeQueue edges;
    tcEdgeDelivery delivery(board, edges);
    edges.push({1, 1});
    // Waiting before stop makes sure the first edge was counted, so the expected count of 1 is
    // exact.
    edges.waitUntilDelivered();
    delivery.stop();
    edges.push({1, 0});
    edges.waitUntilDelivered();  // returns at once: the queue is closed
    EXPECT_EQ(1u, board.recorded().size());
    delivery.stop();  // a second stop is harmless
}

// A delivery destroyed with nothing ever queued must return from its destructor and must not have
// called Handler.
TEST(EdgeDelivery, DestroyingAnIdleDeliveryJoinsItsThread)
{
    tcEdgeBoard board;
    tcEdgeQueue edges;
    {
        tcEdgeDelivery delivery(board, edges);
    }
    EXPECT_TRUE(board.recorded().empty());
}

// The emulated board as the system backend, its edge waits in real time as in camsim; the board goes first.
class GpioEdgeDelivery : public ::testing::Test
{
protected:
    // With real-time event waits on, a waiting edge source does not advance the emulated clock,
    // which the last assertion of the armed-line test relies on.
    GpioEdgeDelivery() { hardware.setRealTimeEventWaits(true); }
    void TearDown() override { EXPECT_TRUE(hardware.violations().empty()) << "the hardware would refuse it"; }

    emu::tcEmulatedBoard hardware;
    // Members are constructed in declaration order, so the emulated board exists before installed
    // takes it and before pin and board are initialized, and it is destroyed last.
    platform::tcInstalledSystem installed{hardware};
    const unsigned pin = static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName("TRIGGER_IN"));
    tcEdgeBoard board;
};

TEST_F(GpioEdgeDelivery, EdgesOfTheArmedLineReachHandlerOnTheFrameworkThread)
{
    RozEdarur::tcGpioEdgeSource source(board.triggerGpio(), pin, std::chrono::milliseconds(1));
    tcEdgeDelivery delivery(board, source);
    // Arms the line for rising edges; the same call with last argument 0 later disarms it.
    ASSERT_EQ(0, board.triggerGpio().SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 1));
    ASSERT_TRUE(hardware.driveLine("TRIGGER_IN", 1));
    // Waits until the source has delivered the given number of edges; deliveredCount later reads 2
    // after the wait for 2.
    source.waitUntilDelivered(1);
    // driveLine answers false when the transition raised no edge, here a falling one on a line
    // armed for rising edges only.
    EXPECT_FALSE(hardware.driveLine("TRIGGER_IN", 0)) << "armed for rising edges only";
    ASSERT_TRUE(hardware.driveLine("TRIGGER_IN", 1));
    source.waitUntilDelivered(2);
    ASSERT_EQ(0, board.triggerGpio().SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 0));
    EXPECT_FALSE(hardware.driveLine("TRIGGER_IN", 0)) << "disarmed";
    EXPECT_FALSE(hardware.driveLine("TRIGGER_IN", 1)) << "disarmed";
    // Stopping before reading the recorded calls means no further Handler call can change them.
    delivery.stop();

    const std::vector<std::pair<unsigned, unsigned>> expected{{pin, 1}, {pin, 1}};
    EXPECT_EQ(expected, board.recorded());
    EXPECT_EQ(2u, source.deliveredCount());
    for (std::thread::id id : board.handlerThreads())
    {
        EXPECT_NE(std::this_thread::get_id(), id);
    }
    EXPECT_EQ(0, hardware.nowUs()) << "the framework's waits left virtual time alone";
}

// Runs once with the line disarmed (mode 0) and once armed for both edges (mode 1); in both cases
// stop must end the source's wait with no edge driven, so nothing is delivered.
TEST_F(GpioEdgeDelivery, StopEndsTheWaitArmedOrNot)
{
    for (unsigned mode : {0u, 1u})
    {
        SCOPED_TRACE(mode);
        ASSERT_EQ(0, board.triggerGpio().SetEdge(pin, Corvid::tcGpio::eeBothEdges, mode));
        RozEdarur::tcGpioEdgeSource source(board.triggerGpio(), pin, std::chrono::milliseconds(1));
        tcEdgeDelivery delivery(board, source);
        delivery.stop();
        source.waitUntilDelivered(1);  // returns at once: the source is closed
        EXPECT_EQ(0u, source.deliveredCount());
    }
    EXPECT_TRUE(board.recorded().empty());
}

}  // namespace
