// tc120MXSSensorBoard::getCustomHandlers: the board's command handlers in front of the framework's chain.
#include "bad_pixel_handler.h"
#include "clock_handler.h"
#include "exposure_mode_handler.h"
#include "sensor_board_120mxs.h"

#include <memory>

namespace RozEdarur
{

tcAbstractHandler* tc120MXSSensorBoard::getCustomHandlers(tcAbstractHandler* apParent,
                                                          std::map<std::string, tcAbstractHandler*>* apCommands)
{
    // Each handler is held until the whole chain exists, so a constructor that throws leaks none of them.
    auto clock = std::make_unique<tcClockHandler>(this, apParent, apCommands);
    auto exposureMode = std::make_unique<tcExposureModeHandler>(this, clock.get(), apCommands);
    auto badPixels =
        std::make_unique<tcBadPixelHandler<tcBadPixelReplacement>>(nullptr, exposureMode.get(),
                                                                   &mFpga.badPixelReplacement());
    if (apCommands != nullptr)
    {
        for (const char* command : {"SBPR", "GBPR", "SBPRM", "GBPRM"})
        {
            (*apCommands)[command] = badPixels.get();
        }
    }
    clock.release();
    exposureMode.release();
    return badPixels.release();
}

}  // namespace RozEdarur
