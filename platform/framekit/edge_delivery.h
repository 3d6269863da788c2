// Delivery of trigger-input edges to a board's Handler on a thread of the framework.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "framekit/interrupt_handler.h"

namespace RozEdarur
{

struct tsEdge
{
    unsigned int pin = 0;
    unsigned int value = 0;
};

// Where edges come from: waitForEdge blocks until an edge arrives (true) or the source is closed (false).
class tcEdgeSource
{
public:
    virtual ~tcEdgeSource() = default;
    virtual bool waitForEdge(tsEdge& aEdge) = 0;
    // Makes every present and future waitForEdge return false.
    virtual void close() = 0;
    // Called by the delivery after each Handler call returned.
    virtual void delivered() {}
};

// An edge source fed by the program, e.g. by tests; edges in arrival order.
class tcEdgeQueue : public tcEdgeSource
{
public:
    void push(tsEdge aEdge);
    bool waitForEdge(tsEdge& aEdge) override;
    void close() override;
    void delivered() override;
    // Blocks until every edge pushed so far went through Handler (or the queue was closed).
    void waitUntilDelivered();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<tsEdge> mEdges;
    unsigned long mPushed = 0;
    unsigned long mDelivered = 0;
    bool mClosed = false;
};

// Runs one thread that hands every edge of the source to the handler, until stopped or destroyed.
// Stop it before the handler (the board) is deleted.
class tcEdgeDelivery
{
public:
    tcEdgeDelivery(tcInterruptHandler& aHandler, tcEdgeSource& aSource);
    ~tcEdgeDelivery();
    tcEdgeDelivery(const tcEdgeDelivery&) = delete;
    tcEdgeDelivery& operator=(const tcEdgeDelivery&) = delete;

    // Closes the source and joins the thread; a Handler call in progress completes first.
    void stop();

private:
    void run();

    tcInterruptHandler& mHandler;
    tcEdgeSource& mSource;
    std::thread mThread;
};

}  // namespace RozEdarur
