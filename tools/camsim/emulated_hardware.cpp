// The emulated board's side of camsim's scripts.
#include "emulated_hardware.h"

#include "hardware_commands.h"

namespace camsim
{

std::string tcEmulatedHardware::execute(const std::string& name, std::istream& arguments, bool& known)
{
    return hardwareOperation(m_board, name, arguments, known);
}

bool tcEmulatedHardware::driveTrigger(int level) { return m_board.driveLine("TRIGGER_IN", level); }

}  // namespace camsim
