// RozEdarur::ROI: a region of interest of the sensor array (first row, first column, width, height).
#pragma once

#include <cstdint>
#include <string>

namespace RozEdarur
{

// Trivial, so records holding it may be cleared with memset: ROI() and ROI{} are all zeros,
// a plain `ROI r;` is left unset.
struct ROI
{
    std::int32_t y;
    std::int32_t x;
    std::int32_t width;
    std::int32_t height;

    ROI() = default;
    ROI(int aFirstRow, int aFirstColumn, int aRegionWidth, int aRegionHeight)
        : y(aFirstRow),
          x(aFirstColumn),
          width(aRegionWidth),
          height(aRegionHeight)
    {
    }

    // Text form used in the board's log lines: "(y=.., x=.., w=.., h=..)".
    std::string toString() const;

    bool operator==(const ROI& aOther) const
    {
        return y == aOther.y && x == aOther.x && width == aOther.width && height == aOther.height;
    }
    bool operator!=(const ROI& aOther) const { return !(*this == aOther); }
};

}  // namespace RozEdarur
