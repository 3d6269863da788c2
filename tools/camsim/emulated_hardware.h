// camsim::tcEmulatedHardware: scripts on the emulated board, with its commands and a trigger input they drive.
#pragma once

#include "emulated_board.h"
#include "script_hardware.h"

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

    std::string execute(const std::string& name, std::istream& arguments, bool& known) override;
    bool driveTrigger(int level) override;

private:
    emu::tcEmulatedBoard& m_board;
};

}  // namespace camsim
