// tc120MXSSensorBoard::getCustomHandlers: the board's command handlers in front of the framework's chain.
#include "bad_pixel_handler.h"
#include "clock_handler.h"
#include "exposure_mode_handler.h"
#include "sensor_board_120mxs.h"

namespace RozEdarur
{

tcAbstractHandler* tc120MXSSensorBoard::getCustomHandlers(tcAbstractHandler* apParent,
                                                          std::map<std::string, tcAbstractHandler*>* apCommands)
{
    // A constructor that throws frees only its own handler: the ones made before it have entered themselves in the
    // command map, so freeing them would leave the framework's map pointing at freed memory.
    auto* clock = new tcClockHandler(this, apParent, apCommands);
    auto* exposureMode = new tcExposureModeHandler(this, clock, apCommands);
    auto* badPixels = new tcBadPixelHandler<tcBadPixelReplacement>(nullptr, exposureMode, &mFpga.badPixelReplacement());
    if (apCommands != nullptr)
    {
        for (const char* command : {"SBPR", "GBPR", "SBPRM", "GBPRM"})
        {
            (*apCommands)[command] = badPixels;
        }
    }
    return badPixels;
}

}  // namespace RozEdarur
