// camsim's commands on the emulated board: what the hardware saw, and settings of its rails, faults and time.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

#include "emulator/emulated_board.h"

namespace camsim
{

// What a run has declared with `violations N`: the violations it provoked on purpose.
struct tsHardwareRun
{
    std::size_t declaredViolations = 0;
};

// Runs a hardware command and gives its result text; known is false when name is none of them. Commands that
// list (violations) write their lines to out before the result. Throws std::runtime_error (or std::out_of_range)
// for a bad argument or a failed assertion.
std::string hardwareOperation(emu::tcEmulatedBoard& hardware, tsHardwareRun& run, const std::string& name,
                              std::istream& arguments, std::ostream& out, bool& known);

// Ends the trace, if any, at the current virtual time: its last changes and its closing time. The message of a
// trace that could not be written ("" when it was).
std::string endTrace(emu::tcEmulatedBoard& hardware);

// The message for violations the run left undeclared ("" when there are none), after listing them on out.
std::string undeclaredViolations(emu::tcEmulatedBoard& hardware, const tsHardwareRun& run, std::ostream& out);

}  // namespace camsim
