// Fuzz target: a bad-pixel map file loaded by tcBadPixelReplacement into the core's map memory on the emulated board.
#include <cstddef>
#include <cstdint>
#include <string>

#include "emulator/emulated_board.h"
#include "gatecores/bad_pixel_replacement.h"
#include "sys/system.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/platform/gatecores_map.h"

namespace
{

namespace bad_pixel = gatecores_map::bad_pixel;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    const std::string path = fuzz::WriteScratchFile("bad_pixel_map.txt", apData, aSize);
    emu::tcEmulatedBoard board;
    const platform::tcInstalledSystem installed(board);
    tcBadPixelReplacement driver(bad_pixel::kCore, bad_pixel::kReader, bad_pixel::kRegion, bad_pixel::kMap,
                                 RozEdarur::ROI(0, 0, 13280, 9184));
    if (driver.initialize())
    {
        driver.setData(path);
    }
    return 0;
}
