// The real board's side of camrun's scripts: nothing here pretends to be the emulated board.
#include "camrun/board_hardware.h"

#include "camsim/emulator_commands.h"

#include <stdexcept>

namespace camrun
{

namespace
{

std::runtime_error refusal(const std::string& name)
{
    return std::runtime_error(name + ": a command of the emulated board (camsim), refused on the real board");
}

}  // namespace

std::string tcBoardHardware::execute(const std::string& name, std::istream& /*arguments*/, std::ostream& /*out*/,
                                     bool& known)
{
    if (camsim::emulatorCommandNames().count(name) != 0)
        throw refusal(name);
    known = false;
    return {};
}

bool tcBoardHardware::driveTrigger(int /*level*/) { throw refusal("edge"); }

}  // namespace camrun
