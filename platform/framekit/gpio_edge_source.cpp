// The edge source on the trigger input's GPIO line.
#include "framekit/gpio_edge_source.h"

namespace RozEdarur
{

tcGpioEdgeSource::tcGpioEdgeSource(Corvid::tcGpio& aGpio, unsigned aPin, std::chrono::microseconds aSlice)
    : mGpio(aGpio),
      mPin(aPin),
      mSlice(aSlice)
{
}

bool tcGpioEdgeSource::isClosed()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mClosed;
}

bool tcGpioEdgeSource::waitForEdge(tsEdge& aEdge)
{
    // The closed flag is checked between waits, so close takes effect at the latest when the
    // current slice ends.
    while (!isClosed())
    {
        unsigned value = 0;
        // Only a result of 1 is an edge; any result other than 1 or a negative one simply loops
        // into another wait.
        int waited = mGpio.WaitForEdge(mPin, mSlice, value);
        if (waited == 1)
        {
            aEdge.pin = mPin;
            aEdge.value = value;
            return true;
        }
        if (waited < 0)
        {
            // Not armed: nothing to wait on, so pause a slice (or until closed) before looking again.
            std::unique_lock<std::mutex> lock(mMutex);
            // The predicate makes close end this pause early, while other notifications such as
            // delivered() do not.
            mChanged.wait_for(lock, mSlice, [this] { return mClosed; });
        }
    }
    return false;
}

void tcGpioEdgeSource::close()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // A WaitForEdge already in progress is not interrupted; it runs out its slice first.
        mClosed = true;
    }
    mChanged.notify_all();
}

void tcGpioEdgeSource::delivered()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        ++mDelivered;
    }
    mChanged.notify_all();
}

unsigned long tcGpioEdgeSource::deliveredCount()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mDelivered;
}

void tcGpioEdgeSource::waitUntilDelivered(unsigned long aCount)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Using >= lets a count already reached return at once. A caller can read deliveredCount,
    // cause an edge, and then wait for that count plus one.
    mChanged.wait(lock, [this, aCount] { return mClosed || mDelivered >= aCount; });
}

}  // namespace RozEdarur
