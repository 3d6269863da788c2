// tsBadPixelMap: line-by-line reading of the map text, then raster order for the core's sequential walk.
#include "gatecores/bad_pixel_map.h"

#include <algorithm>
#include <sstream>

tsBadPixelMap tsBadPixelMap::parse(const std::string& aText, std::uint32_t aColumns, std::uint32_t aRows,
                                   std::size_t aCapacity)
{
    tsBadPixelMap map;
    std::istringstream lines(aText);
    std::string line;
    // Counted from 1 so error messages name lines as an editor does.
    for (int number = 1; std::getline(lines, line); ++number)
    {
        // Drops everything from "#", so a comment-only line becomes blank.
        line = line.substr(0, line.find('#'));
        // Commas become blanks, so "3,4" and "3 4" read alike.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        long long column = 0;
        long long row = 0;
        std::string rest;
        if (!(fields >> column))
        {
            // A line with no number that is only blanks, tabs or carriage returns is skipped; any
            // other text is an error.
            if (line.find_first_not_of(" \t\r") == std::string::npos)
            {
                continue;
            }
            map.error = "line " + std::to_string(number) + ": not a column and row";
            return map;
        }
        // A row must follow, and nothing may follow the row.
        if (!(fields >> row) || (fields >> rest))
        {
            map.error = "line " + std::to_string(number) + ": not a column and row";
            return map;
        }
        if (column < 0 || row < 0 || column >= aColumns || row >= aRows)
        {
            map.error = "line " + std::to_string(number) + ": pixel outside the sensor";
            return map;
        }
        // Row in the high half, column in the low: column 5, row 2 gives 0x00020005, so ascending
        // order is row by row, then column.
        map.entries.push_back(static_cast<std::uint32_t>(row) << 16 | static_cast<std::uint32_t>(column));
    }
    std::sort(map.entries.begin(), map.entries.end());
    // Repeats are removed before the capacity check, so a pixel listed twice counts once.
    map.entries.erase(std::unique(map.entries.begin(), map.entries.end()), map.entries.end());
    if (map.entries.size() > aCapacity)
    {
        map.error = std::to_string(map.entries.size()) + " pixels, more than the core holds (" +
                    std::to_string(aCapacity) + ")";
        // A map over capacity comes back with its error and no entries.
        map.entries.clear();
    }
    return map;
}
