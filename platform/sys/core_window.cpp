// tcCoreWindow: maps from the page boundary at or below the base and unmaps exactly what it mapped.
#include "sys/core_window.h"

#include "logsink/log.h"
#include "sys/devmem_refusal.h"
#include "sys/system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>

namespace platform
{

// Forwards to the private constructor with the category's address, so that each failure below is
// logged under it.
tcCoreWindow::tcCoreWindow(platform::tcSystem& aSystem, std::uint64_t aBase, std::size_t aBytes,
                           const platform::tcLogCategory& aCategory)
    : tcCoreWindow(aSystem, aBase, aBytes, &aCategory)
{
}

// Forwards with a null category, so that a failure is only seen through ok().
tcCoreWindow::tcCoreWindow(platform::tcSystem& aSystem, std::uint64_t aBase, std::size_t aBytes)
    : tcCoreWindow(aSystem, aBase, aBytes, nullptr)
{
}

// Every member starts empty, so that a return at any failure leaves ok() false and the destructor
// with nothing to unmap.
tcCoreWindow::tcCoreWindow(platform::tcSystem& aSystem, std::uint64_t aBase, std::size_t aBytes,
                           const platform::tcLogCategory* apCategory)
    : mSystem(aSystem),
      mMapping(nullptr),
      mMappedLength(0),
      mRegisters(nullptr)
{
    platform::tcSystem& system = aSystem;
    const auto page = static_cast<std::uint64_t>(system.pageSize());
    const int memory = system.open("/dev/mem", O_RDWR | O_SYNC);
    if (memory < 0)
    {
        if (apCategory != nullptr)
        {
            platform::logSystemError(*apCategory, "/dev/mem");
        }
        return;
    }
    // mmap's offset must be page-aligned, so the map starts at the page holding aBase and is
    // widened to whole pages: with 4096-byte pages, aBase 0x40001010 and 0x20 bytes give pageBase
    // 0x40001000, pageOffset 0x10 and length (0x20 + 0x10 + 0xFFF) / 0x1000 * 0x1000 = 0x1000.
    const std::uint64_t pageBase = aBase / page * page;
    const auto pageOffset = static_cast<std::size_t>(aBase - pageBase);
    const std::size_t length = static_cast<std::size_t>((aBytes + pageOffset + page - 1) / page * page);
    void* mapping = system.mmap(length, PROT_READ | PROT_WRITE, MAP_SHARED, memory, pageBase);
    // The descriptor is closed whether or not the map succeeded; a mapping stays valid after its
    // descriptor is closed.
    system.close(memory);
    if (mapping == MAP_FAILED && apCategory == nullptr)
    {
        return;
    }
    if (mapping == MAP_FAILED)
    {
        // errno is taken before logging, so that the EPERM test below sees mmap's error rather
        // than one left by the log call.
        const int error = errno;
        platform::logSystemError(*apCategory, "mmap");
        // Errors always print, whatever the category's threshold.
        platform::tcLogMessage(*apCategory, platform::teLogLevel::eeError).stream()
            << "tcCoreWindow: 0x" << std::hex << pageBase << std::dec << ", " << length
            << " bytes of /dev/mem not mapped" << (error == EPERM ? ": " + devmemRefusal(pageBase) : "") << '\n';
        return;
    }
    // Only a successful map is recorded, so that mMapping and mMappedLength always describe one
    // real mapping together.
    mMapping = mapping;
    mMappedLength = length;
    // Through an integer: the page offset keeps the base's 4-byte alignment, which a byte pointer would hide.
    mRegisters = reinterpret_cast<volatile std::uint32_t*>(reinterpret_cast<std::uintptr_t>(mapping) + pageOffset);
}

tcCoreWindow::~tcCoreWindow()
{
    // A window that never mapped has nothing to release.
    if (mMapping != nullptr)
    {
        mSystem.munmap(mMapping, mMappedLength);
    }
}

}  // namespace platform
