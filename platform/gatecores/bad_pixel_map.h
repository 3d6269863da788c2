// tsBadPixelMap: the bad-pixel map text read into the core's raster-ordered entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tsBadPixelMap
{
    // Entries as the core's map memory holds them: row << 16 | column, ascending, no repeats.
    std::vector<std::uint32_t> entries;
    // Empty when the text was accepted; else the reason, naming the line.
    std::string error;

    // Text: one pixel per line, "column row" in decimal, separated by blanks, tabs or one comma; "#" starts a
    // comment; blank lines are skipped. Every pixel must lie inside aColumns x aRows, and at most aCapacity
    // distinct pixels fit.
    static tsBadPixelMap parse(const std::string& aText, std::uint32_t aColumns, std::uint32_t aRows,
                               std::size_t aCapacity);
};
