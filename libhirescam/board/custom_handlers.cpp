// tc120MXSSensorBoard::getCustomHandlers: the board's command handlers in front of the framework's chain.
#include "board/bad_pixel_handler.h"
#include "board/exposure_mode_handler.h"
#include "board/sensor_board_120mxs.h"
#include "framekit/clock_handler.h"

#include <functional>
#include <utility>

namespace RozEdarur
{

namespace
{

// The bad-pixel commands and words of this board: with its FPGA cores unmapped each answers 4 and leaves the core
// alone, instead of reading 0 from its window as a state or loading a map that goes nowhere.
class tcBoardBadPixelHandler : public tcBadPixelHandler<tcBadPixelReplacement>
{
public:
    tcBoardBadPixelHandler(tcAbstractHandler* apNext, tcBadPixelReplacement* apCore,
                           std::function<bool()> aCoresUnmapped)
        : tcBadPixelHandler(nullptr, apNext, apCore),
          mCoresUnmapped(std::move(aCoresUnmapped))
    {
    }

    using tcBadPixelHandler::execute;
    int execute(teBadPixelOp aOp, int& aValue) override
    {
        return mCoresUnmapped() ? eeModeNotAccepted : tcBadPixelHandler::execute(aOp, aValue);
    }

private:
    std::function<bool()> mCoresUnmapped;
};

}  // namespace

tcAbstractHandler* tc120MXSSensorBoard::getCustomHandlers(tcAbstractHandler* apParent,
                                                          std::map<std::string, tcAbstractHandler*>* apCommands)
{
    // A constructor that throws frees only its own handler: the ones made before it have entered themselves in the
    // command map, so freeing them would leave the framework's map pointing at freed memory.
    auto* clock = new tcClockHandler(this, apParent, apCommands);
    auto* exposureMode = new tcExposureModeHandler(this, clock, apCommands);
    auto* badPixels =
        new tcBoardBadPixelHandler(exposureMode, &mFpga.badPixelReplacement(), [this] { return coresUnmapped(); });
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
