// GPIO lines by device-tree name on the system-call seam (libgpiod in the Linux backend).
#include "boardio/gpio.h"

#include "logsink/log.h"
#include "sys/system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

namespace Corvid
{
namespace
{

// The category under which every message of this file is logged.
LOG_DEFINE_CATEGORY(Gpio)

// Line numbers above INT_MAX are negative numbers (names not found) passed through an unsigned parameter.
bool isLine(unsigned aPin) { return aPin <= static_cast<unsigned>(INT_MAX); }

void reportFailure(const char* apOperation, int aPin)
{
    const int error = errno;
    const std::string what = "GPIO " + std::to_string(aPin) + ": " + apOperation + " failed";
    // errno is put back after building the text, so the logged reason is the failed call's, not
    // that of the string allocation.
    errno = error;
    platform::logSystemError(logCategoryGpio(), what.c_str());
}

}  // namespace

tcGpio::tcGpio(platform::tcSystem& aSystem)
    : mSystem(aSystem)
{
}

tcGpio::~tcGpio()
{
    // Lines still armed for edge events are released when the object goes.
    for (const unsigned pin : mArmed)
    {
        mSystem.gpioRelease(static_cast<int>(pin));
    }
}

int tcGpio::GetPinFromDTName(const char* apName, platform::tcSystem& aSystem)
{
    // A null name gives -1, the same as a name that is not found.
    return apName == nullptr ? -1 : aSystem.gpioFind(apName);
}

int tcGpio::SetEdge(unsigned aPin, unsigned aEdge, unsigned aMode)
{
    // A lookup's -1 arrives here as UINT_MAX and is refused without taking the lock.
    if (!isLine(aPin))
    {
        LOG(Gpio, Error) << "GPIO " << static_cast<int>(aPin) << ": not a line, edge not set\n";
        return -1;
    }
    std::unique_lock<std::mutex> lock(mLock);
    // Announced first, so that no new wait starts while this one waits for those in progress.
    ++mChanges;
    // A line is never released or rearmed while a WaitForEdge is inside its wait.
    mIdle.wait(lock, [this] { return mWaits == 0; });
    const int result = changeEdge(aPin, aEdge, aMode);
    --mChanges;
    lock.unlock();
    mIdle.notify_all();
    return result;
}

int tcGpio::changeEdge(unsigned aPin, unsigned aEdge, unsigned aMode)
{
    const int pin = static_cast<int>(aPin);
    // Any earlier event request is released first, so rearming replaces it rather than adding a
    // second one.
    if (mArmed.erase(aPin) != 0)
    {
        mSystem.gpioRelease(pin);
    }
    // Mode 0 only disarms the line.
    if (aMode == 0)
    {
        return 0;
    }
    // Any edge value other than rising or falling arms both edges.
    const platform::teGpioEdge edge = aEdge == eeRisingEdge    ? platform::teGpioEdge::eeRising
                                      : aEdge == eeFallingEdge ? platform::teGpioEdge::eeFalling
                                                               : platform::teGpioEdge::eeBoth;
    if (mSystem.gpioRequestEvents(pin, edge) != 0)
    {
        reportFailure("edge request", pin);
        return -1;
    }
    // Only a successful request marks the line armed; after a failure it stays disarmed.
    mArmed.insert(aPin);
    return 0;
}

int tcGpio::WaitForEdge(unsigned aPin, std::chrono::microseconds aTimeout, unsigned& aValue)
{
    {
        std::unique_lock<std::mutex> lock(mLock);
        // New waits hold off while an edge change is pending, and a line that is not armed answers
        // -1 at once.
        mIdle.wait(lock, [this] { return mChanges == 0; });
        if (mArmed.count(aPin) == 0)
        {
            return -1;
        }
        ++mWaits;
    }
    int value = 0;
    // A signal that interrupts the wait (the framework may install handlers) leaves it waiting for the time left.
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    std::chrono::microseconds left = aTimeout;
    int waited = 0;
    // Each retry after EINTR waits only for the time left, clamped at zero once the deadline has
    // passed.
    while ((waited = mSystem.gpioWaitEvent(static_cast<int>(aPin), left.count(), value)) < 0 && errno == EINTR)
    {
        left = std::max(std::chrono::microseconds(0), std::chrono::duration_cast<std::chrono::microseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    }
    {
        const std::lock_guard<std::mutex> guard(mLock);
        --mWaits;
    }
    mIdle.notify_all();
    // Only a result of 1 stores the value; every other result leaves aValue untouched.
    if (waited == 1)
    {
        aValue = static_cast<unsigned>(value);
    }
    return waited;
}

// The request of one line, released when the last copy of its tcGpioSingle goes.
class tcGpioSingle::tcRequest
{
public:
    tcRequest(platform::tcSystem& aSystem, int aPin)
        : mSystem(aSystem),
          mPin(aPin)
    {
    }
    tcRequest(const tcRequest&) = delete;
    tcRequest& operator=(const tcRequest&) = delete;
    ~tcRequest() { mSystem.gpioRelease(mPin); }

private:
    platform::tcSystem& mSystem;
    int mPin;
};

tcGpioSingle::tcGpioSingle()
    : mpSystem(nullptr),
      mPin(-1)
{
}

tcGpioSingle::tcGpioSingle(unsigned aPin, platform::tcSystem& aSystem)
    : mpSystem(&aSystem),
      mPin(isLine(aPin) ? static_cast<int>(aPin) : -1)
{
}

bool tcGpioSingle::usable(const char* apOperation) const
{
    if (mPin < 0)
    {
        LOG(Gpio, Error) << "GPIO line not found: " << apOperation << " refused\n";
        return false;
    }
    return true;
}

int tcGpioSingle::SetDirection(unsigned aOutput, unsigned aValue)
{
    if (!usable("SetDirection"))
    {
        return -1;
    }
    // A new direction is a new request of the line.
    mRequest.reset();
    platform::tcSystem& system = *mpSystem;
    const int requested =
        aOutput != 0 ? system.gpioRequestOutput(mPin, aValue != 0 ? 1 : 0) : system.gpioRequestInput(mPin);
    if (requested != 0)
    {
        reportFailure("request", mPin);
        return -1;
    }
    // Shared, so copies of this object hold one request, released by tcRequest's destructor when
    // the last copy goes.
    mRequest = std::make_shared<tcRequest>(system, mPin);
    return 0;
}

int tcGpioSingle::SetValue(unsigned aValue)
{
    if (!usable("SetValue"))
    {
        return -1;
    }
    if (mpSystem->gpioSetValue(mPin, aValue != 0 ? 1 : 0) != 0)
    {
        reportFailure("set value", mPin);
        return -1;
    }
    return 0;
}

// A missing line answers -1 without logging, unlike SetDirection and SetValue.
int tcGpioSingle::GetValue() const { return mPin < 0 ? -1 : mpSystem->gpioGetValue(mPin); }

}  // namespace Corvid
