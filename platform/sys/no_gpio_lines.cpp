// The GPIO lines of the seam's real backend in the static seam of the board tools: there are none.
#include "sys/linux_system.h"

#include <cerrno>

namespace platform
{
namespace
{

// The tools drive no line, and linking libgpiod would make them load it at start.
int noLines()
{
    errno = ENODEV;
    return -1;
}

}  // namespace

tcLinuxSystem::~tcLinuxSystem() = default;

int tcLinuxSystem::gpioFind(const char* /*apName*/) { return noLines(); }

int tcLinuxSystem::gpioRequestOutput(int /*aLine*/, int /*aValue*/) { return noLines(); }

int tcLinuxSystem::gpioRequestInput(int /*aLine*/) { return noLines(); }

int tcLinuxSystem::gpioRequestEvents(int /*aLine*/, teGpioEdge /*aEdge*/) { return noLines(); }

int tcLinuxSystem::gpioSetValue(int /*aLine*/, int /*aValue*/) { return noLines(); }

int tcLinuxSystem::gpioGetValue(int /*aLine*/) { return noLines(); }

int tcLinuxSystem::gpioWaitEvent(int /*aLine*/, std::int64_t /*aTimeoutUs*/, int& /*aValue*/) { return noLines(); }

int tcLinuxSystem::gpioRelease(int /*aLine*/) { return noLines(); }

}  // namespace platform
