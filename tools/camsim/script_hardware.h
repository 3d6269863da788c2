// camsim::tcScriptHardware: what a script host runs the board on, behind the board and framework commands.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace camsim
{

class tcScriptHardware
{
public:
    virtual ~tcScriptHardware() = default;

    // Runs a command on the hardware and gives its result text; known is false when name is none of its commands.
    // Commands that list (violations) write their lines to out before the result. Throws std::runtime_error for a
    // bad argument, a failed assertion or a command this hardware refuses.
    virtual std::string execute(const std::string& name, std::istream& arguments, std::ostream& out, bool& known) = 0;
    // At the end of a run: the message for what the hardware would not have done and the script did not declare,
    // after listing it on out; "" when there is nothing.
    virtual std::string undeclaredViolations(std::ostream& out) = 0;
    // Drives the board's trigger input to level; true when that made an edge event. Throws where nothing can drive
    // it.
    virtual bool driveTrigger(int level) = 0;
};

}  // namespace camsim
