// tcRegisterWindow: maps from the page boundary at or below the base and unmaps exactly what it mapped.
#include "register_window.h"

#include "system.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cstdio>

tcRegisterWindow::tcRegisterWindow(std::uint32_t aBase, std::uint32_t aCount)
    : mRegisters(nullptr),
      mPhysicalBase(aBase),
      mLength(aCount),
      mOk(true),
      mPageOffset(0)
{
    // Uses the process-wide system rather than one passed in; either early return leaves mOk false
    // and mRegisters null, so the destructor unmaps nothing.
    platform::tcSystem& system = platform::sys();
    const auto page = static_cast<std::uint32_t>(system.pageSize());
    const int memory = system.open("/dev/mem", O_RDWR | O_SYNC);
    if (memory < 0)
    {
        std::perror("/dev/mem");
        mOk = false;
        return;
    }
    // Example with a 4096-byte page: base 0x12000010 gives pageBase 0x12000000 and offset 0x10, so
    // 32 registers need 128 + 16 = 144 bytes, rounded up to one 4096-byte page.
    const std::uint32_t pageBase = aBase / page * page;
    mPageOffset = static_cast<std::int32_t>(aBase - pageBase);
    const std::uint32_t bytes =
        aCount * static_cast<std::uint32_t>(sizeof(std::uint32_t)) + static_cast<std::uint32_t>(mPageOffset);
    const std::uint32_t length = (bytes + page - 1) / page * page;
    void* mapping = system.mmap(length, PROT_READ | PROT_WRITE, MAP_SHARED, memory, pageBase);
    // The mapping outlives the descriptor, so it is closed on both paths.
    system.close(memory);
    if (mapping == MAP_FAILED)
    {
        std::perror("mmap");
        mOk = false;
        return;
    }
    // From here the two fields describe the page-aligned mapping, not the caller's base and
    // register count.
    mPhysicalBase = pageBase;
    mLength = length;
    // Through an integer: the page offset keeps the base's 4-byte alignment, which a byte pointer would hide.
    mRegisters = reinterpret_cast<volatile std::uint32_t*>(reinterpret_cast<std::uintptr_t>(mapping) +
                                                           static_cast<std::uintptr_t>(mPageOffset));
}

tcRegisterWindow::~tcRegisterWindow()
{
    if (mRegisters != nullptr)
    {
        // Undoes the offset so munmap gets exactly the address and length mmap returned.
        platform::sys().munmap(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(mRegisters) -
                                                       static_cast<std::uintptr_t>(mPageOffset)),
                               mLength);
    }
}
