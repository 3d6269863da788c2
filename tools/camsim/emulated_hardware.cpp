// The emulated board's side of a run: its trigger input and the violations left at the end.
#include "camsim/emulated_hardware.h"

namespace camsim
{

bool tcEmulatedHardware::driveTrigger(int level) { return mBoard.driveLine("TRIGGER_IN", level); }

std::vector<tcValues> tcEmulatedHardware::violationLines(std::size_t first)
{
    std::vector<tcValues> lines;
    mBoard.locked(
        [&]
        {
            const std::vector<emu::tsViolation>& all = mBoard.violations();
            for (std::size_t index = first; index < all.size(); ++index)
            {
                lines.push_back({std::string("violation"), tsViolationRecord{all[index].timeUs, all[index].text}});
            }
        });
    return lines;
}

tsResult tcEmulatedHardware::undeclaredViolations()
{
    tsResult result;
    result.lines = violationLines(mDeclaredViolations);
    if (!result.lines.empty())
    {
        result.failure = std::to_string(result.lines.size()) + " undeclared violations";
    }
    return result;
}

}  // namespace camsim
