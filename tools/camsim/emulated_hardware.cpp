// The emulated board's side of a run: its trigger input and the violations left at the end.
#include "camsim/emulated_hardware.h"

namespace camsim
{

bool tcEmulatedHardware::driveTrigger(int aLevel) { return mBoard.driveLine("TRIGGER_IN", aLevel); }

std::vector<tcValues> tcEmulatedHardware::violationLines(std::size_t aFirst)
{
    std::vector<tcValues> lines;
    mBoard.locked(
        [&]
        {
            const std::vector<emu::tsViolation>& all = mBoard.violations();
            for (std::size_t index = aFirst; index < all.size(); ++index)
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
