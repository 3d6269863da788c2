// 120MXS register fields, code tables and the pure arithmetic of line, readout and exposure times.
#pragma once

#include "sensor/register_field.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace sensor120mxs
{

constexpr tsField kHorizontalPeriodField{0, 0x1FFF, 10};  // horizontal period - 1, master-clock cycles
constexpr tsField kExposureStartField{3, 0x7FFF, 0};
constexpr tsField kVerticalModeField{3, 0x7, 15};
constexpr tsField kFrameStateField{3, 0x7, 18};
constexpr tsField kShutterResetField{3, 0x1, 21};         // PSETM
constexpr tsField kReadoutWindowField{4, 0x0FFFFFFF, 0};  // RowS + RowE * 16384
constexpr tsField kReadoutEndField{4, 0x3FFF, 14};        // RowE
constexpr tsField kGainField{122, 0xF, 5};

constexpr std::uint32_t kMaxHorizontalPeriod = 8192;
constexpr std::uint16_t kExposureStartLimit = 0x8000;   // start lines are 15 bits
constexpr std::uint16_t kNoExposureStartLine = 0x7FFF;  // the exposure fills the whole frame interval
constexpr std::uint32_t kReadoutRowMask = 0x3FFF;
constexpr std::uint32_t kReadoutEndMultiplier = 16384;  // RowE sits above the 14 bits of RowS

// Timing constants: the sensor reads 34 overhead lines per frame, assumed at 45 master-clock cycles per µs.
constexpr std::uint32_t kCyclesPerMicrosecond = 45;
constexpr std::uint32_t kOverheadLines = 34;
constexpr std::uint32_t kFirstSensorRow = 32;     // image row 0 is sensor row 32
constexpr std::uint32_t kRowsPerGroup = 4;        // rows are read in groups of four
constexpr std::uint32_t kFirstRowGroup = 8;       // sensor row 32
constexpr std::uint32_t kRowGroups = 2304;        // sensor rows up to 9215
constexpr std::int32_t kStartLinesBeforeEnd = 4;  // the exposure starts at least 4 lines before RowE

// Frame readout: RowE - RowS + 1 rows plus the overhead lines, rounded up to a whole microsecond.
// A window whose start row lies past its end row and the overhead (written by a script or a poke) reads no rows.
constexpr std::uint32_t frameReadoutMicroseconds(std::uint32_t aPeriod, std::uint32_t aRowS, std::uint32_t aRowE)
{
    if (aRowS > aRowE + kOverheadLines + 1)
    {
        return 0;
    }
    return (aPeriod * (aRowE - aRowS + kOverheadLines + 1) + kCyclesPerMicrosecond - 1) / kCyclesPerMicrosecond;
}

constexpr std::int32_t overheadMicroseconds(std::int32_t aPeriod)
{
    return (static_cast<std::int32_t>(kOverheadLines) * aPeriod + static_cast<std::int32_t>(kCyclesPerMicrosecond) -
            1) /
           static_cast<std::int32_t>(kCyclesPerMicrosecond);
}

// A quotient rounded to the nearest line, halves away from zero, held in 32 bits (saturated, NaN as 0).
inline std::int32_t roundToLine(float aQuotient)
{
    if (std::isnan(aQuotient))
    {
        return 0;
    }
    constexpr float kLimit = 2147483648.0F;
    if (aQuotient >= kLimit)
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (aQuotient <= -kLimit)
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(std::lround(aQuotient));
}

// The effective exposure: the frame interval less the start line's line times, in float, cut to whole µs.
inline std::int64_t exposureMicroseconds(std::int64_t aInterval, std::int32_t aStartLine, float aLineTime)
{
    const float product = static_cast<float>(aStartLine) * aLineTime;
    const float exposure = static_cast<float>(aInterval) - product;
    if (!(exposure > 0.0F))
    {
        return 0;
    }
    constexpr float kLimit = 9223372036854775807.0F;
    return exposure >= kLimit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(exposure);
}

// Vertical mode: sensor rows per image row, and the code the sensor takes for it.
struct tsVerticalMode
{
    std::uint32_t rows;
    std::uint32_t code;
};
constexpr std::array<tsVerticalMode, 6> kVerticalModes{{{1, 0}, {2, 1}, {3, 2}, {5, 3}, {7, 4}, {15, 5}}};

inline std::optional<std::uint32_t> verticalModeCode(std::uint32_t aRows)
{
    for (const tsVerticalMode& mode : kVerticalModes)
    {
        if (mode.rows == aRows)
        {
            return mode.code;
        }
    }
    return std::nullopt;
}

constexpr std::array<std::uint32_t, 4> kAcceptedFrameStates{0, 1, 3, 4};

template <std::size_t N>
constexpr bool listed(const std::array<std::uint32_t, N>& aList, std::uint32_t aValue)
{
    for (std::uint32_t entry : aList)
    {
        if (entry == aValue)
        {
            return true;
        }
    }
    return false;
}

// Test pattern: whole registers, written in this order, off and on (patterns 1 to 4 alike).
struct tsTestPatternRegister
{
    std::uint16_t address;
    std::uint32_t off;
    std::uint32_t on;
};
// The sensor maker's test-pattern set: "on" starts the pattern generator; "off" puts back the values of normal
// readout, the same that the board's start-up register script (120MXS_registers.txt) writes.
constexpr std::array<tsTestPatternRegister, 6> kTestPatternRegisters{{
    {0x3A, 0x0A40A0, 0x015011},
    {0x47, 0x000000, 0x000001},
    {0x55, 0x18315F, 0x3FF3FF},
    {0x56, 0x07F012, 0x3FF3FF},
    {0x5C, 0x182160, 0x03C028},
    {0x5D, 0x07E013, 0x032028},
}};
constexpr std::uint32_t kLastTestPattern = 4;
constexpr unsigned kTestPatternWriteGapUs = 10;  // between two register writes of the set

}  // namespace sensor120mxs
