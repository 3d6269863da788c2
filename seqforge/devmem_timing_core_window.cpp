// tcDevMemTimingCoreWindow: maps and unmaps the timing-generator core's register window through /dev/mem.
#include "devmem_timing_core_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

// FPGA cores sit above 2 GiB on the board; a 32-bit off_t would turn their addresses negative.
static_assert(sizeof(off_t) >= 8, "build with _FILE_OFFSET_BITS=64 so that mmap takes any 32-bit physical address");

namespace
{

constexpr uint32_t kRegisterBytes = 4;
constexpr uint32_t kWindowBytes = 128 * kRegisterBytes;  // the core decodes 128 registers
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;    // the board's physical addresses are 32 bits

}  // namespace

tcDevMemTimingCoreWindow::tcDevMemTimingCoreWindow(uint32_t aAddress, const char* apDevice)
{
    const uint32_t pageSize = static_cast<uint32_t>(getpagesize());
    if (aAddress % kRegisterBytes != 0)
    {
        // A register access off a word boundary faults on the board's bus.
        std::fprintf(stderr, "FPGA address 0x%08X is not on a 32-bit register boundary\n",
                     static_cast<unsigned>(aAddress));
        return;
    }
    const uint32_t pageOffset = aAddress % pageSize;
    const uint32_t physicalBase = aAddress - pageOffset;
    const uint32_t windowLength = (pageOffset + kWindowBytes + pageSize - 1) / pageSize * pageSize;
    if (uint64_t{physicalBase} + windowLength > kAddressSpace)
    {
        // The registers would run past the top of the bus; mmap would reach memory beyond what -a names.
        std::fprintf(stderr, "FPGA address 0x%08X leaves no room for the core's registers below 4 GiB\n",
                     static_cast<unsigned>(aAddress));
        return;
    }
    const int fd = open(apDevice, O_RDWR | O_SYNC);
    if (fd < 0)
    {
        std::perror(apDevice);
        return;
    }
    mWindowLength = windowLength;
    void* mapping =
        mmap(nullptr, mWindowLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(physicalBase));
    close(fd);
    if (mapping == MAP_FAILED)
    {
        std::perror("mmap");
        return;
    }
    mMapping = mapping;
    mRegisters = static_cast<volatile uint32_t*>(mapping) + pageOffset / kRegisterBytes;
    mUsable = true;
}

tcDevMemTimingCoreWindow::~tcDevMemTimingCoreWindow()
{
    if (mUsable)
    {
        munmap(mMapping, mWindowLength);
    }
}

void tcDevMemTimingCoreWindow::wait(uint32_t aMicroseconds) { usleep(aMicroseconds); }
