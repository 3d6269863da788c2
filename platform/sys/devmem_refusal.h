// platform::devmemRefusal: why strict /dev/mem refused (EPERM) to map a physical address, and what fixes it.
#pragma once

#include <cstdint>
#include <string>

namespace platform
{

// Strict /dev/mem refuses system RAM (CONFIG_STRICT_DEVMEM) and a range that a kernel driver has claimed
// (CONFIG_IO_STRICT_DEVMEM), to root too. Which one it was is read from the kernel's /proc/iomem (through the
// seam): the text names the reason and the fix, ready to follow a colon.
std::string devmemRefusal(std::uint64_t aAddress);

}  // namespace platform
