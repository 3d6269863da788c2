// Fuzz target: a sensor register script played by tc120MXS::writeRegistersFromFile on the emulated board.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "emulator/emulated_board.h"
#include "sensor/tc120mxs.h"
#include "sys/system.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    const std::string path = fuzz::WriteScratchFile("registers.txt", apData, aSize);
    // A fresh board per input: its clock is virtual, so the script's delays pass at once.
    emu::tcEmulatedBoard board;
    const platform::tcInstalledSystem installed(board);
    tc120MXS sensor("/dev/spidev0.0");
    try
    {
        sensor.writeRegistersFromFile(path);
    }
    catch (const std::exception&)
    {
        // A malformed line ends the script with an exception, as documented.
    }
    return 0;
}
