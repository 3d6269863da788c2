// tcAllocationWatch: counts this test program's heap allocations while it lives, and can make one of them fail.
#pragma once

#include <cstddef>

class tcAllocationWatch
{
public:
    tcAllocationWatch();
    ~tcAllocationWatch();
    tcAllocationWatch(const tcAllocationWatch&) = delete;
    tcAllocationWatch& operator=(const tcAllocationWatch&) = delete;

    // Allocations through operator new since the watch began.
    std::size_t count() const;
    // The aNumber-th allocation of the watch (counted from 1) fails: the non-throwing forms return null.
    void failAllocation(std::size_t aNumber);
};

// Keeps the allocations made while it lives out of the watch, e.g. those of an emulated device.
class tcAllocationPause
{
public:
    tcAllocationPause();
    ~tcAllocationPause();
    tcAllocationPause(const tcAllocationPause&) = delete;
    tcAllocationPause& operator=(const tcAllocationPause&) = delete;

private:
    bool mWasWatching;
};
