// The process-wide backend pointer of the seam.
#include "sys/system.h"

#include "sys/linux_system.h"

#include <atomic>
#include <cerrno>

namespace platform
{
namespace
{

// Built on the first call that finds no installed backend, so a process that always installs its
// own never makes the Linux one.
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

void sleepFor(tcSystem& aSystem, std::chrono::microseconds aTime)
{
    // A negative time sleeps zero; 1500000 us becomes {1 s, 500000000 ns}.
    const auto count = aTime.count() < 0 ? 0 : aTime.count();
    timespec request{static_cast<time_t>(count / 1000000), static_cast<long>(count % 1000000) * 1000};
    timespec remaining{};
    // Only EINTR resumes, with the remaining time; any other failure ends the sleep early.
    while (aSystem.nanosleep(&request, &remaining) != 0 && errno == EINTR)
    {
        request = remaining;
    }
}

void setSystem(tcSystem& aSystem) { gSystem.store(&aSystem); }

void resetSystem() { gSystem.store(nullptr); }

// Exchanging keeps the outer backend, so nested installs come back in reverse order.
tcInstalledSystem::tcInstalledSystem(tcSystem& aSystem)
    : mpOuter(gSystem.exchange(&aSystem))
{
}

tcInstalledSystem::~tcInstalledSystem() { gSystem.store(mpOuter); }

}  // namespace platform
