// camsim::reportBusErrors: the handler may only write and exit, so its message is made before it is installed.
#include "camsim/bus_error.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace camsim
{
namespace
{

char gMessage[512];
std::size_t gMessageLength = 0;
std::atomic_flag gReported = ATOMIC_FLAG_INIT;

extern "C" void busError(int /*aSignal*/)
{
    // Only async-signal-safe calls here. A second thread's bus error waits for the first one's exit.
    if (gReported.test_and_set())
    {
        for (;;)
        {
            pause();
        }
    }
    const ssize_t written = ::write(STDERR_FILENO, gMessage, gMessageLength);
    static_cast<void>(written);
    _exit(kBusErrorStatus);
}

}  // namespace

void reportBusErrors(const char* apProgram)
{
    const int length = std::snprintf(
        gMessage, sizeof gMessage,
        "%s: bus error on an FPGA register access: the bridge from the processor to the FPGA is off or the FPGA is "
        "not configured; load the FPGA's configuration and enable its bridges before %s (see docs/bringup.md)\n",
        apProgram, apProgram);
    gMessageLength = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof gMessage - 1);
    struct sigaction action{};
    action.sa_handler = busError;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

}  // namespace camsim
