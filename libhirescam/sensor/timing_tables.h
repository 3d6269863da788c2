// The pure arithmetic of the 120MXS line, readout and exposure times, and the lookups in its registers' value tables.
#pragma once

#include "sensor/registers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace sensor120mxs
{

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

// The code of the vertical-mode field for aRows sensor rows per image row.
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

}  // namespace sensor120mxs
