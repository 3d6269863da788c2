// Replaces the global operator new and delete of the test program so a watch can count and fail allocations.
#include "tests/regbridge/allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gCount{0};
std::atomic<std::size_t> gFailingNumber{0};  // 0: none fails

// The allocation itself; null when it is the one the watch fails or when memory is out.
void* allocate(std::size_t aSize) noexcept
{
    if (gWatching && ++gCount == gFailingNumber)
    {
        return nullptr;
    }
    return std::malloc(aSize == 0 ? 1 : aSize);
}

void* allocateOrThrow(std::size_t aSize)
{
    void* memory = allocate(aSize);
    if (memory == nullptr)
    {
        throw std::bad_alloc();
    }
    return memory;
}
}  // namespace

tcAllocationWatch::tcAllocationWatch()
{
    gCount = 0;
    gFailingNumber = 0;
    gWatching = true;
}

tcAllocationWatch::~tcAllocationWatch()
{
    gWatching = false;
    gFailingNumber = 0;
}

std::size_t tcAllocationWatch::count() const { return gCount; }

void tcAllocationWatch::failAllocation(std::size_t aNumber) { gFailingNumber = aNumber; }

tcAllocationPause::tcAllocationPause()
    : mWasWatching(gWatching.exchange(false))
{
}

tcAllocationPause::~tcAllocationPause() { gWatching = mWasWatching; }

void* operator new(std::size_t aSize) { return allocateOrThrow(aSize); }
void* operator new[](std::size_t aSize) { return allocateOrThrow(aSize); }
void* operator new(std::size_t aSize, const std::nothrow_t&) noexcept { return allocate(aSize); }
void* operator new[](std::size_t aSize, const std::nothrow_t&) noexcept { return allocate(aSize); }
void operator delete(void* apMemory) noexcept { std::free(apMemory); }
void operator delete[](void* apMemory) noexcept { std::free(apMemory); }
void operator delete(void* apMemory, std::size_t) noexcept { std::free(apMemory); }
void operator delete[](void* apMemory, std::size_t) noexcept { std::free(apMemory); }
void operator delete(void* apMemory, const std::nothrow_t&) noexcept { std::free(apMemory); }
void operator delete[](void* apMemory, const std::nothrow_t&) noexcept { std::free(apMemory); }
