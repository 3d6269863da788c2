// One GPIO line through libgpiod behind the same calls for its API 1 and 2 (gpiod_v1_lines.cpp, gpiod_v2_lines.cpp).
#pragma once

#include <cstdint>

// Free of time_t and of every libgpiod and C library type, so that a file built with another time_t than the rest
// (gpiod_v1_lines.cpp on a 32-bit board) meets the others only through these plain types.
namespace platform
{

// One requested line, in the form of the API that is built.
struct tsGpiodLine;

// What a line is requested for: output, input, or input with edge events.
enum class teGpiodUse
{
    eeOutput,
    eeInput,
    eeRisingEdges,
    eeFallingEdges,
    eeBothEdges,
};

// The consumer name the kernel shows for every line the board software holds.
constexpr const char* kGpiodConsumer = "boardio";

// The offset of the line named apName on the chip at apChipPath: 1, or 0 when the chip has no line of that name (or
// the path is no GPIO chip), or -1 with errno when the chip cannot be read.
int gpiodFindLine(const char* apChipPath, const char* apName, unsigned& arOffset);
// The line at aOffset of the chip at apChipPath requested for aUse (an output starts at aValue, 0 or 1), or nullptr
// with errno.
tsGpiodLine* gpiodRequest(const char* apChipPath, unsigned aOffset, teGpiodUse aUse, int aValue);
int gpiodSetValue(tsGpiodLine& arLine, int aValue);
int gpiodGetValue(tsGpiodLine& arLine);
// 1 with the line's new level (1 after a rising edge) when an edge arrived, 0 after the time-out, -1 with errno.
int gpiodWaitEvent(tsGpiodLine& arLine, std::int64_t aTimeoutUs, int& arValue);
// Releases the line and closes its chip.
void gpiodRelease(tsGpiodLine* apLine);

}  // namespace platform
