// Fuzz target: camsim scripts run against the 120MXS board object on the emulated board.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "board/sensor_board_120mxs.h"
#include "tests/fuzz/script_input.h"

// The plug-in's entry point, linked in with the board.
extern "C" int sensorType();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    static const bool copied = []
    {
        std::filesystem::copy(FUZZ_EXAMPLES "/board", fuzz::ScratchDirectory(),
                              std::filesystem::copy_options::recursive);
        return true;
    }();
    (void)copied;
    fuzz::RunScriptInput([] { return std::make_unique<RozEdarur::tc120MXSSensorBoard>("/dev/spidev0.0"); },
                         sensorType(), apData, aSize);
    return 0;
}
