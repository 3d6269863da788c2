// camrun::tcBoardHardware: scripts on the real board, where the emulated board's commands are refused.
#pragma once

#include "camsim/script_hardware.h"

namespace camrun
{

class tcBoardHardware : public camsim::tcScriptHardware
{
public:
    // Refuses the emulated board's commands with a message; known is false for every other name.
    std::string execute(const std::string& name, std::istream& arguments, std::ostream& out, bool& known) override;
    // The real board records no violations.
    std::string undeclaredViolations(std::ostream& /*out*/) override { return {}; }
    // Refused: the board's trigger input is driven from outside, not by a script.
    bool driveTrigger(int level) override;
};

}  // namespace camrun
