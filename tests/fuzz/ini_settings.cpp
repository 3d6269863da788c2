// Fuzz target: INI text through INIReader's getters, and as the sensor's supply-limit file read at power-up.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "boardio/ini_reader.h"
#include "emulator/emulated_board.h"
#include "sensor/tc120mxs.h"
#include "sys/system.h"
#include "tests/fuzz/fuzz_support.h"

namespace
{

// Sections and keys of the board's INI files, and a few that no file has.
constexpr const char* kSections[] = {"Settings", "Voltages_Max", "Voltages_Min", "", "settings"};
constexpr const char* kKeys[] = {"LaneInvertMask", "RoiX", "FrameInterval", "5V_VIN_DIV2", "2V5_VIN", "", "name"};

void ReadEverything(const std::string& aPath)
{
    const INIReader reader(aPath);
    reader.ParseError();
    for (const char* section : kSections)
    {
        for (const char* key : kKeys)
        {
            reader.GetInteger(section, key, -1);
            reader.GetUnsignedInteger(section, key, 1);
            reader.GetReal(section, key, 0.5);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    const std::string path = fuzz::WriteScratchFile("120mxs_sensor.ini", apData, aSize);
    ReadEverything(path);

    // powerUp reads its limits from the working directory, as on the board.
    const fuzz::tcInScratchDirectory inScratch;
    emu::tcEmulatedBoard board;
    const platform::tcInstalledSystem installed(board);
    tc120MXS sensor("/dev/spidev0.0");
    try
    {
        sensor.powerUp();
    }
    catch (const std::exception&)
    {
        // A refused spidev is reported by exception; the limits file cannot cause one.
    }
    return 0;
}
