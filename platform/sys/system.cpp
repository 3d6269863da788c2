// The process-wide backend pointer of the seam.
#include "sys/system.h"

#include "sys/linux_system.h"

#include <atomic>

namespace platform
{
namespace
{

tcLinuxSystem& linuxSystem()
{
    static tcLinuxSystem system;
    return system;
}

std::atomic<tcSystem*> gSystem{nullptr};

}  // namespace

tcSystem& sys()
{
    tcSystem* system = gSystem.load();
    return system != nullptr ? *system : linuxSystem();
}

void setSystem(tcSystem& aSystem) { gSystem.store(&aSystem); }

void resetSystem() { gSystem.store(nullptr); }

}  // namespace platform
