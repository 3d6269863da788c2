// RozEdarur::ROI: a region of interest of the sensor array (first row, first column, width, height).
#pragma once

#include <cstdint>
#include <string>

namespace RozEdarur {

struct ROI {
    std::int32_t y = 0;
    std::int32_t x = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    ROI() = default;
    ROI(int firstRow, int firstColumn, int regionWidth, int regionHeight)
        : y(firstRow), x(firstColumn), width(regionWidth), height(regionHeight) {}

    // Text form used in the board's log lines: "(y=.., x=.., w=.., h=..)".
    std::string toString() const;

    bool operator==(const ROI& other) const {
        return y == other.y && x == other.x && width == other.width && height == other.height;
    }
    bool operator!=(const ROI& other) const { return !(*this == other); }
};

}  // namespace RozEdarur
