// camsim's commands that set up what the board's kernel and device tree do: claimed I2C addresses, the spidev mode
// another program left, the UIO devices' numbers, system RAM and the FPGA bridge.
#pragma once

#include <istream>
#include <string>

#include "emulator/emulated_board.h"

namespace camsim
{

// Runs one of them (known false when name is none) and gives its result text; throws std::runtime_error for a bad
// argument.
std::string kernelOperation(emu::tcEmulatedBoard& hardware, const std::string& name, std::istream& arguments,
                            bool& known);

}  // namespace camsim
