// camsim::tcEmulatedHardware: scripts on the emulated board, with its commands and a trigger input they drive.
#pragma once

#include "emulator/emulated_board.h"
#include "camsim/hardware_commands.h"
#include "camsim/script_hardware.h"

namespace camsim
{

class tcEmulatedHardware : public tcScriptHardware
{
public:
    // The emulated board must outlive this object.
    explicit tcEmulatedHardware(emu::tcEmulatedBoard& board)
        : m_board(board)
    {
    }

    std::string execute(const std::string& name, std::istream& arguments, std::ostream& out, bool& known) override;
    std::string undeclaredViolations(std::ostream& out) override;
    bool driveTrigger(int level) override;

private:
    emu::tcEmulatedBoard& m_board;
    tsHardwareRun m_run;
};

}  // namespace camsim
