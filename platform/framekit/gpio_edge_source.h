// tcGpioEdgeSource: the trigger input's edges as the board's Corvid::tcGpio reports them, for the delivery thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "boardio/gpio.h"
#include "framekit/edge_delivery.h"

namespace RozEdarur
{

// Edges arrive only while the board has the pin armed (SetEdge mode 1). Waits last at most one slice, so that
// close() takes effect within a slice and the board can disarm the pin between waits.
class tcGpioEdgeSource : public tcEdgeSource
{
public:
    tcGpioEdgeSource(Corvid::tcGpio& aGpio, unsigned aPin,
                     std::chrono::microseconds aSlice = std::chrono::milliseconds(10));

    bool waitForEdge(tsEdge& aEdge) override;
    void close() override;
    void delivered() override;
    // How many edges went through Handler so far.
    unsigned long deliveredCount();
    // Blocks until count edges went through Handler (or the source was closed).
    void waitUntilDelivered(unsigned long aCount);

private:
    bool isClosed();

    Corvid::tcGpio& mGpio;
    unsigned mPin;
    std::chrono::microseconds mSlice;
    std::mutex mMutex;
    std::condition_variable mChanged;
    unsigned long mDelivered = 0;
    bool mClosed = false;
};

}  // namespace RozEdarur
