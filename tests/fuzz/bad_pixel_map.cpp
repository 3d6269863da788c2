// Fuzz target: a bad-pixel map file loaded by tcBadPixelReplacement into the core's map memory on the emulated board.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gatecores/bad_pixel_replacement.h"
#include "emulator/emulated_board.h"
#include "tests/fuzz/fuzz_support.h"
#include "sys/system.h"

namespace
{

// The board's core, reader, region and map memory addresses, and the sensor's full array.
constexpr unsigned kCore = 0xFF215000;
constexpr unsigned kReader = 0xFF216000;
constexpr unsigned kRegion = 0xFF219000;
constexpr unsigned kMap = 0x12000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* apData, std::size_t aSize)
{
    const std::string path = fuzz::WriteScratchFile("bad_pixel_map.txt", apData, aSize);
    emu::tcEmulatedBoard board;
    const platform::tcInstalledSystem installed(board);
    tcBadPixelReplacement driver(kCore, kReader, kRegion, kMap, RozEdarur::ROI(0, 0, 13280, 9184));
    if (driver.initialize())
    {
        driver.setData(path);
    }
    return 0;
}
