// camsim's commands on the emulated board: what the hardware saw, and settings of its rails, faults and time.
#pragma once

#include <istream>
#include <string>

#include "emulated_board.h"

namespace camsim
{

// Runs a hardware command and gives its result text; known is false when name is none of them.
// Throws std::runtime_error (or std::out_of_range) for a bad argument.
std::string hardwareOperation(emu::tcEmulatedBoard& hardware, const std::string& name, std::istream& arguments,
                              bool& known);

}  // namespace camsim
