// The real board's side of camrun's scripts: nothing here pretends to be the emulated board.
#include "board_hardware.h"

#include <set>
#include <stdexcept>

namespace camrun
{

namespace
{

// The commands that look at or steer the emulated board's models (what the hardware saw, faults, rails, virtual
// time, call failures): the real board has no such thing to look at or steer.
const std::set<std::string>& emulatorCommands()
{
    static const std::set<std::string> names{"spi",   "spiframes", "fpga",   "gpio",      "pwm",
                                             "rail",  "fault",     "fail",   "time",      "advance",
                                             "trace", "history",   "wiring", "violations"};
    return names;
}

std::runtime_error refusal(const std::string& name)
{
    return std::runtime_error(name + ": a command of the emulated board (camsim), refused on the real board");
}

}  // namespace

std::string tcBoardHardware::execute(const std::string& name, std::istream& /*arguments*/, bool& known)
{
    if (emulatorCommands().count(name) != 0)
        throw refusal(name);
    known = false;
    return {};
}

bool tcBoardHardware::driveTrigger(int /*level*/) { throw refusal("edge"); }

}  // namespace camrun
