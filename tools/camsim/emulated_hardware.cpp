// The emulated board's side of camsim's scripts.
#include "camsim/emulated_hardware.h"

namespace camsim
{

std::string tcEmulatedHardware::execute(const std::string& name, std::istream& arguments, std::ostream& out,
                                        bool& known)
{
    return hardwareOperation(m_board, m_run, name, arguments, out, known);
}

std::string tcEmulatedHardware::undeclaredViolations(std::ostream& out)
{
    return camsim::undeclaredViolations(m_board, m_run, out);
}

bool tcEmulatedHardware::driveTrigger(int level) { return m_board.driveLine("TRIGGER_IN", level); }

}  // namespace camsim
