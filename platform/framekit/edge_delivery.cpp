// The edge queue and the framework's edge-delivery thread.
#include "framekit/edge_delivery.h"

namespace RozEdarur
{

void tcEdgeQueue::push(tsEdge aEdge)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Edges pushed after close are dropped and not counted, so they cannot hold up
        // waitUntilDelivered.
        if (mClosed)
        {
            return;
        }
        mEdges.push_back(aEdge);
        ++mPushed;
    }
    // Both kinds of waiter share one condition variable, so notify_all is needed to wake
    // waitForEdge and waitUntilDelivered alike.
    mChanged.notify_all();
}

bool tcEdgeQueue::waitForEdge(tsEdge& aEdge)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mClosed || !mEdges.empty(); });
    // Closing takes priority over queued edges: edges still queued at close are never delivered.
    if (mClosed)
    {
        return false;
    }
    aEdge = mEdges.front();
    mEdges.pop_front();
    return true;
}

void tcEdgeQueue::close()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mClosed = true;
    }
    mChanged.notify_all();
}

void tcEdgeQueue::delivered()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        ++mDelivered;
    }
    mChanged.notify_all();
}

void tcEdgeQueue::waitUntilDelivered()
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Returns at once when nothing was pushed or everything pushed has been delivered.
    mChanged.wait(lock, [this] { return mClosed || mDelivered == mPushed; });
}

tcEdgeDelivery::tcEdgeDelivery(tcInterruptHandler& aHandler, tcEdgeSource& aSource)
    : mHandler(aHandler),
      mSource(aSource),
      mThread(&tcEdgeDelivery::run, this)
{
}

tcEdgeDelivery::~tcEdgeDelivery() { stop(); }

void tcEdgeDelivery::stop()
{
    // Closing first makes run's waitForEdge return false, so the thread ends. The joinable check
    // makes a second stop, such as the destructor after an explicit one, do nothing.
    mSource.close();
    if (mThread.joinable())
    {
        mThread.join();
    }
}

void tcEdgeDelivery::run()
{
    tsEdge edge;
    while (mSource.waitForEdge(edge))
    {
        mHandler.Handler(edge.pin, edge.value);
        // Counted only after Handler returned, so a waiter that wakes sees the edge's effects.
        mSource.delivered();
    }
}

}  // namespace RozEdarur
