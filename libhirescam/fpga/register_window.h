// tcRegisterWindow: one physical window of 32-bit FPGA registers mapped from /dev/mem, sized in registers.
#pragma once

#include "logsink/log.h"
#include "sys/core_window.h"

#include <cstdint>

// The plug-in's FPGA cores and their windows log under Fpga (fpga_120mxs.cpp defines it).
LOG_DECLARE_CATEGORY(Fpga)

namespace RozEdarur
{

// The core library's window, so the plug-in's cores and the library's share one mapping and one unmapped-window
// behaviour: a window that did not map reads 0 and drops writes instead of touching memory.
class tcRegisterWindow : public platform::tcCoreWindow
{
public:
    // Maps aCount registers from physical address aBase (any 4-byte alignment) through aSystem. Failures are logged
    // in perror's form ("/dev/mem" or "mmap") and leave ok() false; nothing throws.
    tcRegisterWindow(platform::tcSystem& aSystem, std::uint32_t aBase, std::uint32_t aCount)
        : platform::tcCoreWindow(aSystem, aBase, std::size_t{aCount} * sizeof(std::uint32_t), logCategoryFpga())
    {
    }
};

}  // namespace RozEdarur
