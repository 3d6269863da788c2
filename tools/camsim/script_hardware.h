// camsim::tcScriptHardware: what a script host runs the board on, behind the board and framework commands.
#pragma once

#include <istream>
#include <string>

namespace camsim
{

class tcScriptHardware
{
public:
    virtual ~tcScriptHardware() = default;

    // Runs a command on the hardware and gives its result text; known is false when name is none of its commands.
    // Throws std::runtime_error for a bad argument or a command this hardware refuses.
    virtual std::string execute(const std::string& name, std::istream& arguments, bool& known) = 0;
    // Drives the board's trigger input to level; true when that made an edge event. Throws where nothing can drive
    // it.
    virtual bool driveTrigger(int level) = 0;
};

}  // namespace camsim
