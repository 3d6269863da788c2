// tcDevMemTimingCoreWindow: checks the core's address, then maps its registers with the platform's core window.
#include "seqforge/devmem_timing_core_window.h"

#include <cstdio>

#include "logsink/log.h"
#include "sys/system.h"

namespace
{

// The timing core's own category, so that a mapping failure is not taken for one of the plug-in's FPGA cores.
LOG_DEFINE_CATEGORY(TimingCore)

constexpr std::uint32_t kRegisterBytes = 4;
constexpr std::uint32_t kWindowBytes = 128 * kRegisterBytes;     // the core decodes 128 registers
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;  // the board's physical addresses are 32 bits

}  // namespace

tcDevMemTimingCoreWindow::tcDevMemTimingCoreWindow(std::uint32_t aAddress)
{
    const auto pageSize = static_cast<std::uint32_t>(platform::sys().pageSize());
    if (aAddress % kRegisterBytes != 0)
    {
        // A register access off a word boundary faults on the board's bus.
        std::fprintf(stderr, "FPGA address 0x%08X is not on a 32-bit register boundary\n",
                     static_cast<unsigned>(aAddress));
        return;
    }
    const std::uint32_t pageOffset = aAddress % pageSize;
    const std::uint32_t physicalBase = aAddress - pageOffset;
    const std::uint32_t windowLength = (pageOffset + kWindowBytes + pageSize - 1) / pageSize * pageSize;
    if (std::uint64_t{physicalBase} + windowLength > kAddressSpace)
    {
        // The registers would run past the top of the bus; mmap would reach memory beyond what -a names.
        std::fprintf(stderr, "FPGA address 0x%08X leaves no room for the core's registers below 4 GiB\n",
                     static_cast<unsigned>(aAddress));
        return;
    }
    mWindow =
        std::make_unique<platform::tcCoreWindow>(platform::sys(), aAddress, kWindowBytes, logCategoryTimingCore());
}

std::uint32_t tcDevMemTimingCoreWindow::read(std::uint32_t aRegister)
{
    return mWindow != nullptr ? mWindow->read(aRegister * kRegisterBytes) : 0;
}

void tcDevMemTimingCoreWindow::write(std::uint32_t aRegister, std::uint32_t aValue)
{
    if (mWindow != nullptr)
    {
        mWindow->write(aRegister * kRegisterBytes, aValue);
    }
}

void tcDevMemTimingCoreWindow::wait(std::uint32_t aMicroseconds) { platform::sys().usleep(aMicroseconds); }
