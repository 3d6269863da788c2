// Corvid::tcGpio and Corvid::tcGpioSingle: GPIO lines found by their device-tree names, driven through libgpiod.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "sys/system.h"

namespace Corvid
{

// The edge notifications of input lines, e.g. the trigger input. One thread may wait for edges while others arm and
// disarm lines: SetEdge lets a wait in progress end first (at most its time-out), so no line is released under a wait.
class tcGpio
{
public:
    // SetEdge's edge selection. 0, the value boards pass, is one edge: a pulse on a trigger input must notify once
    // (both edges would notify twice per pulse and fill the kernel's event queue twice as fast).
    enum teEdge : unsigned
    {
        eeRisingEdge = 0,
        eeFallingEdge = 1,
        eeBothEdges = 2,
    };

    // The lines are reached through aSystem, which must outlive this object.
    explicit tcGpio(platform::tcSystem& aSystem = platform::sys());
    tcGpio(const tcGpio&) = delete;
    tcGpio& operator=(const tcGpio&) = delete;
    ~tcGpio();

    // The line number of a device-tree line name on aSystem; negative when no line has that name.
    static int GetPinFromDTName(const char* apName, platform::tcSystem& aSystem = platform::sys());

    // Mode 1 arms notifications of the given edges (teEdge) of the line, mode 0 disarms them. 0, or -1 when the
    // line cannot be requested or the pin is not a line.
    int SetEdge(unsigned aPin, unsigned aEdge, unsigned aMode);
    // Waits for the next notification of an armed line: 1 with the new level in aValue, 0 after the time-out,
    // -1 when the line is not armed or the wait failed.
    int WaitForEdge(unsigned aPin, std::chrono::microseconds aTimeout, unsigned& aValue);

private:
    // SetEdge's work, under the lock with no wait in progress.
    int changeEdge(unsigned aPin, unsigned aEdge, unsigned aMode);

    platform::tcSystem& mSystem;
    std::mutex mLock;
    std::condition_variable mIdle;
    std::set<unsigned> mArmed;
    unsigned mWaits = 0;
    unsigned mChanges = 0;
};

// One line driven or read by this process. Copies share the line, which is released with the last of them.
class tcGpioSingle
{
public:
    // A placeholder that refers to no line.
    tcGpioSingle();
    // A negative line number (a name that was not found) gives an object that refuses to drive anything. The line
    // is reached through aSystem, which must outlive every copy.
    explicit tcGpioSingle(unsigned aPin, platform::tcSystem& aSystem = platform::sys());

    // aOutput 1 requests the line as an output starting at aValue, 0 as an input. 0, or -1 (logged as an error).
    int SetDirection(unsigned aOutput, unsigned aValue);
    // Drives an output line: 0, or -1 (logged as an error).
    int SetValue(unsigned aValue);
    // The level of a requested line, or -1.
    int GetValue() const;

private:
    class tcRequest;
    bool usable(const char* apOperation) const;

    platform::tcSystem* mpSystem;
    int mPin;
    std::shared_ptr<tcRequest> mRequest;
};

}  // namespace Corvid
