// The edge source on the trigger input's GPIO line.
#include "framekit/gpio_edge_source.h"

namespace RozEdarur
{

tcGpioEdgeSource::tcGpioEdgeSource(Corvid::tcGpio& gpio, unsigned pin, std::chrono::microseconds slice)
    : mGpio(gpio),
      mPin(pin),
      mSlice(slice)
{
}

bool tcGpioEdgeSource::isClosed()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mClosed;
}

bool tcGpioEdgeSource::waitForEdge(tsEdge& edge)
{
    while (!isClosed())
    {
        unsigned value = 0;
        int waited = mGpio.WaitForEdge(mPin, mSlice, value);
        if (waited == 1)
        {
            edge.pin = mPin;
            edge.value = value;
            return true;
        }
        if (waited < 0)
        {
            // Not armed: nothing to wait on, so pause a slice (or until closed) before looking again.
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait_for(lock, mSlice, [this] { return mClosed; });
        }
    }
    return false;
}

void tcGpioEdgeSource::close()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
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

void tcGpioEdgeSource::waitUntilDelivered(unsigned long count)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this, count] { return mClosed || mDelivered >= count; });
}

}  // namespace RozEdarur
