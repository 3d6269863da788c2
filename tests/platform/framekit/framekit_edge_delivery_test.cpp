// Trigger-input edges reach the board's Handler, in order, on the framework's delivery thread.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "edge_delivery.h"
#include "framekit_test_board.h"

namespace {

using RozEdarur::tcEdgeDelivery;
using RozEdarur::tcEdgeQueue;
using RozEdarur::tsEdge;

// Records Handler calls; the board state it reads is written by the test thread meanwhile.
class tcEdgeBoard : public framekit_test::tcMinimalBoard {
public:
    void Handler(unsigned int pin, unsigned int value) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        calls.push_back({pin, value});
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::pair<unsigned, unsigned>> recorded() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return calls;
    }
    std::vector<std::thread::id> handlerThreads() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return threads;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<unsigned, unsigned>> calls;
    std::vector<std::thread::id> threads;
};

TEST(EdgeDelivery, EdgesReachHandlerInOrderOnTheFrameworkThread) {
    tcEdgeBoard board;
    tcEdgeQueue edges;
    tcEdgeDelivery delivery(board, edges);
    const std::vector<std::pair<unsigned, unsigned>> sent{{5, 1}, {5, 0}, {7, 1}};
    for (auto [pin, value] : sent) edges.push({pin, value});
    edges.waitUntilDelivered();

    EXPECT_EQ(sent, board.recorded());
    for (std::thread::id id : board.handlerThreads()) EXPECT_NE(std::this_thread::get_id(), id);
}

TEST(EdgeDelivery, EdgesFromSeveralThreadsAreAllDelivered) {
    tcEdgeBoard board;
    tcEdgeQueue edges;
    tcEdgeDelivery delivery(board, edges);
    std::vector<std::thread> feeders;
    for (unsigned pin = 0; pin < 4; ++pin)
        feeders.emplace_back([&edges, pin] {
            for (unsigned value = 0; value < 50; ++value) edges.push({pin, value});
        });
    for (std::thread& feeder : feeders) feeder.join();
    edges.waitUntilDelivered();

    auto calls = board.recorded();
    ASSERT_EQ(200u, calls.size());
    std::vector<unsigned> nextValue(4, 0);
    for (auto [pin, value] : calls) EXPECT_EQ(nextValue[pin]++, value) << "edges of one feeder stay in order";
}

TEST(EdgeDelivery, StopEndsDeliveryAndLaterEdgesAreDropped) {
    tcEdgeBoard board;
    tcEdgeQueue edges;
    tcEdgeDelivery delivery(board, edges);
    edges.push({1, 1});
    edges.waitUntilDelivered();
    delivery.stop();
    edges.push({1, 0});
    edges.waitUntilDelivered();  // returns at once: the queue is closed
    EXPECT_EQ(1u, board.recorded().size());
    delivery.stop();  // a second stop is harmless
}

TEST(EdgeDelivery, DestroyingAnIdleDeliveryJoinsItsThread) {
    tcEdgeBoard board;
    tcEdgeQueue edges;
    { tcEdgeDelivery delivery(board, edges); }
    EXPECT_TRUE(board.recorded().empty());
}

}  // namespace
