// emu::tsSensorReadout: what the image sensor reads out for one frame, decoded from its own register map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace emu
{

// The sensor's geometry: image row 0 is sensor row 32; a line carries 32 dark columns, then the array's columns.
struct tsSensorArray
{
    static constexpr int kColumns = 13280;
    static constexpr int kRows = 9184;
    static constexpr int kFirstImageRow = 32;
    static constexpr int kDarkColumns = 32;
    static constexpr int kLineColumns = kDarkColumns + kColumns;
    // The 11-bit converter: codes 0 to 2047.
    static constexpr int kFullScale = 2047;
    // What a dark pixel reads before any bias subtraction.
    static constexpr int kBlackLevel = 400;
    // Overhead lines the sensor sends before the window's first row (the other one of its 34 follows the last).
    static constexpr int kLeadingLines = 33;
};

struct tsSensorReadout
{
    // Register 0 bits 22..10, plus one: master-clock cycles per line.
    std::uint32_t lineCycles = 1;
    // Register 4: the first and last sensor rows read.
    std::uint32_t firstRow = 0;
    std::uint32_t lastRow = 0;
    // Register 3 bits 17..15 (the vertical mode code) as the sensor rows averaged into one image row.
    std::uint32_t modeCode = 0;
    std::uint32_t rowsCombined = 1;
    // Register 3 bits 20..18 and 14..0.
    std::uint32_t frameState = 0;
    std::uint32_t startLine = 0;
    // Register 0x7A bits 8..5 and the factor of its gain.
    std::uint32_t gainCode = 0;
    double gainFactor = 0.0;
    // Register 0x47 bit 0: the test pattern replaces the converted pixels.
    bool pattern = false;
    // The light the frame integrated: from the trigger before (or the capture state's start) to this trigger,
    // less the start line's delay in frame state 4.
    std::int64_t exposureUs = 0;

    // Image rows the window delivers (groups of rowsCombined sensor rows from firstRow), and the image row number
    // of the first of them, in image rows of that binning.
    std::uint32_t imageRows() const;
    std::uint32_t firstImageRow() const;
};

// The readout that the registers give, for a frame triggered aIntervalUs after the trigger before.
tsSensorReadout decodeReadout(const std::map<std::uint16_t, std::uint32_t>& aRegisters, std::int64_t aIntervalUs);

// Why the sensor does not take aValue into register aAddress, or "" when it does.
std::string registerRefusal(std::uint16_t aAddress, std::uint32_t aValue);

// The gain factor of a code; 0 for a code the sensor does not have.
double gainFactor(std::uint32_t aCode);

}  // namespace emu
