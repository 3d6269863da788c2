// platform::devmemRefusal: /proc/iomem's innermost entry over the address tells system RAM from a driver's claim.
#include "sys/devmem_refusal.h"

#include "sys/system.h"

#include <fcntl.h>
#include <sstream>

namespace platform
{
namespace
{

constexpr const char* kSystemRam = "System RAM";

// /proc/iomem whole, or "" when it cannot be read.
std::string iomem()
{
    tcSystem& system = sys();
    const int descriptor = system.open("/proc/iomem", O_RDONLY);
    if (descriptor < 0)
    {
        return {};
    }
    std::string text;
    char chunk[4096];
    ssize_t length = 0;
    while ((length = system.read(descriptor, chunk, sizeof chunk)) > 0)
    {
        text.append(chunk, static_cast<std::size_t>(length));
    }
    system.close(descriptor);
    return text;
}

}  // namespace

std::string devmemRefusal(std::uint64_t aAddress)
{
    // Lines "start-end : name", nested by two spaces of indentation; the last entry over the address that is not
    // inside system RAM's own subdivisions (Kernel code, ...) names the owner.
    std::istringstream lines(iomem());
    std::string line;
    std::string owner;
    bool systemRam = false;
    while (std::getline(lines, line))
    {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        char dash = 0;
        std::istringstream fields(line);
        fields >> std::hex >> first >> dash >> last;
        const std::size_t colon = line.find(" : ");
        if (!fields || dash != '-' || colon == std::string::npos || aAddress < first || aAddress > last)
        {
            continue;
        }
        const std::string name = line.substr(colon + 3);
        const bool nested = line.compare(0, 2, "  ") == 0;
        if (!nested)
        {
            systemRam = name == kSystemRam;
        }
        if (!systemRam)
        {
            owner = name;
        }
    }
    if (systemRam)
    {
        return "the kernel owns the range as system RAM and its strict /dev/mem refuses it even to root; set it "
               "aside in the device tree (reserved-memory, no-map)";
    }
    if (!owner.empty())
    {
        return "a kernel driver has claimed the range (\"" + owner +
               "\" in /proc/iomem) and strict /dev/mem (IO_STRICT_DEVMEM) refuses claimed ranges even to root; leave "
               "the range out of that driver's device-tree node, or boot with iomem=relaxed";
    }
    return "strict /dev/mem refuses it even to root: system RAM (set it aside in the device tree: reserved-memory, "
           "no-map) or a range a kernel driver has claimed (leave it out of that driver's node, or boot with "
           "iomem=relaxed); /proc/iomem says which";
}

}  // namespace platform
