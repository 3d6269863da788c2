// The names of the script commands that look at or steer the emulated board, in one list for both script hosts.
#pragma once

#include <set>
#include <string>

namespace camsim
{

// What the hardware saw, its rails, faults, wiring, violations, timeline and virtual time, and what its kernel and
// device tree do: camsim runs these on the emulated board, camrun refuses them on the real one.
inline const std::set<std::string>& emulatorCommandNames()
{
    static const std::set<std::string> names{"spi",     "spiframes", "fpga",   "gpio",  "pwm",     "rail",
                                             "fault",   "wiring",    "fail",   "time",  "advance", "violations",
                                             "history", "held",      "before", "trace", "claim",   "spimode",
                                             "uio",     "sysram",    "bridge"};
    return names;
}

}  // namespace camsim
