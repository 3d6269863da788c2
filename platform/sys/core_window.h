// tcCoreWindow: one page-aligned mapping of an FPGA core's registers from /dev/mem, through the seam.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logsink/log.h"
#include "sys/system.h"

namespace platform
{

// The one register window of every /dev/mem core: the core library's drivers, the plug-in's FPGA cores
// (tcRegisterWindow) and seqforge's timing generator. It lives with the seam so that the static seam of the board
// tools carries it too.
class tcCoreWindow
{
public:
    // Maps aBytes from physical address aBase (any alignment) through aSystem, which must outlive the window.
    // Failures are logged under the owner's aCategory in perror's form ("/dev/mem" or "mmap") and leave the window
    // unusable; nothing throws.
    tcCoreWindow(platform::tcSystem& aSystem, std::uint64_t aBase, std::size_t aBytes,
                 const platform::tcLogCategory& aCategory);
    // The same, for an owner that answers a failed mapping itself: nothing is logged.
    tcCoreWindow(platform::tcSystem& aSystem, std::uint64_t aBase, std::size_t aBytes);
    ~tcCoreWindow();
    tcCoreWindow(const tcCoreWindow&) = delete;
    tcCoreWindow& operator=(const tcCoreWindow&) = delete;

    bool ok() const { return mRegisters != nullptr; }
    // One volatile 32-bit access at a byte offset from the base. A window that is not ok reads 0 and ignores
    // writes, so a driver used despite a failed mapping does not crash.
    // The access goes through the seam, so that an emulated core sees it.
    std::uint32_t read(std::uint32_t aOffset) const
    {
        return ok() ? mSystem.readRegister(&mRegisters[aOffset / 4]) : 0;
    }
    void write(std::uint32_t aOffset, std::uint32_t aValue)
    {
        if (ok())
        {
            mSystem.writeRegister(&mRegisters[aOffset / 4], aValue);
        }
    }
    void setBits(std::uint32_t aOffset, std::uint32_t aBits, bool aSet)
    {
        write(aOffset, aSet ? read(aOffset) | aBits : read(aOffset) & ~aBits);
    }

private:
    // apCategory: where failures are logged, or null for none.
    tcCoreWindow(platform::tcSystem& aSystem, std::uint64_t aBase, std::size_t aBytes,
                 const platform::tcLogCategory* apCategory);

    platform::tcSystem& mSystem;
    void* mMapping;
    std::size_t mMappedLength;
    volatile std::uint32_t* mRegisters;
};

}  // namespace platform
