// camrun::reportBusErrors: the handler may only write and exit, so its message is one constant text.
#include "camrun/bus_error.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace camrun
{
namespace
{

constexpr char kMessage[] =
    "camrun: bus error on an FPGA register access: the bridge from the processor to the FPGA is off or the FPGA is "
    "not configured; load the FPGA's configuration and enable its bridges before camrun (see docs/bringup.md)\n";

extern "C" void busError(int /*aSignal*/)
{
    // Only async-signal-safe calls here.
    const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    static_cast<void>(written);
    _exit(kBusErrorStatus);
}

}  // namespace

void reportBusErrors()
{
    struct sigaction action{};
    action.sa_handler = busError;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

}  // namespace camrun
