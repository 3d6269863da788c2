// Fuzz target: a board start-settings file (120mxs_config.ini) through the whole initialize() on the emulated board.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "board/sensor_board_120mxs.h"
#include "emulator/emulated_board.h"
#include "sys/system.h"
#include "tests/fuzz/fuzz_support.h"

namespace
{

// The other board files come from the example set, once: only the settings change from input to input.
void CopyExampleBoardFiles()
{
    static const bool copied = []
    {
        std::filesystem::copy(FUZZ_EXAMPLES "/board", fuzz::ScratchDirectory(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)copied;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    CopyExampleBoardFiles();
    fuzz::WriteScratchFile("120mxs_config.ini", apData, aSize);
    const fuzz::tcInScratchDirectory inScratch;
    // A fresh board per input; its clock is virtual, so the power-up and link-training waits pass at once.
    emu::tcEmulatedBoard hardware;
    const platform::tcInstalledSystem installed(hardware);
    RozEdarur::tc120MXSSensorBoard board("/dev/spidev0.0");
    board.initialize();
    // What the settings left behind must still be usable.
    board.setExposure(board.getExposure());
    board.setROI(board.getROI());
    return 0;
}
