// GPIO lines through libgpiod's API 1 (Debian 12's libgpiod 1.6).
#include "sys/gpiod_lines.h"

#include <gpiod.h>

#include <cerrno>
#include <ctime>
#include <limits>

// This file is built with the C library's default time_t, as Debian 12 builds libgpiod 1 (32-bit on armhf, even in
// a build with -D_TIME_BITS=64): the library's event and its wait's time-out hold that time_t, and here they are
// laid out as the library reads and writes them.
namespace platform
{

struct tsGpiodLine
{
    gpiod_chip* chip;
    gpiod_line* line;
};

int gpiodFindLine(const char* apChipPath, const char* apName, unsigned& arOffset)
{
    gpiod_chip* chip = gpiod_chip_open(apChipPath);
    if (chip == nullptr)
    {
        return -1;
    }
    gpiod_line* line = gpiod_chip_find_line(chip, apName);
    const int error = errno;
    if (line != nullptr)
    {
        arOffset = gpiod_line_offset(line);
    }
    gpiod_chip_close(chip);
    errno = error;
    return line != nullptr ? 1 : error == ENOENT ? 0 : -1;
}

namespace
{

int requestLine(gpiod_line* apLine, teGpiodUse aUse, int aValue)
{
    switch (aUse)
    {
    case teGpiodUse::eeOutput:
        return gpiod_line_request_output(apLine, kGpiodConsumer, aValue);
    case teGpiodUse::eeInput:
        return gpiod_line_request_input(apLine, kGpiodConsumer);
    case teGpiodUse::eeRisingEdges:
        return gpiod_line_request_rising_edge_events(apLine, kGpiodConsumer);
    case teGpiodUse::eeFallingEdges:
        return gpiod_line_request_falling_edge_events(apLine, kGpiodConsumer);
    case teGpiodUse::eeBothEdges:
        break;
    }
    return gpiod_line_request_both_edges_events(apLine, kGpiodConsumer);
}

}  // namespace

tsGpiodLine* gpiodRequest(const char* apChipPath, unsigned aOffset, teGpiodUse aUse, int aValue)
{
    gpiod_chip* chip = gpiod_chip_open(apChipPath);
    if (chip == nullptr)
    {
        return nullptr;
    }
    gpiod_line* line = gpiod_chip_get_line(chip, aOffset);
    if (line == nullptr || requestLine(line, aUse, aValue) != 0)
    {
        const int error = errno;
        gpiod_chip_close(chip);
        errno = error;
        return nullptr;
    }
    return new tsGpiodLine{chip, line};
}

int gpiodSetValue(tsGpiodLine& arLine, int aValue) { return gpiod_line_set_value(arLine.line, aValue); }

int gpiodGetValue(tsGpiodLine& arLine) { return gpiod_line_get_value(arLine.line); }

int gpiodWaitEvent(tsGpiodLine& arLine, std::int64_t aTimeoutUs, int& arValue)
{
    // A 32-bit time_t holds 68 years of seconds: a longer wait is as good as endless.
    const std::int64_t seconds = aTimeoutUs / 1000000;
    const timespec timeout{static_cast<time_t>(seconds < std::numeric_limits<time_t>::max()
                                                   ? seconds
                                                   : std::numeric_limits<time_t>::max()),
                           static_cast<long>(aTimeoutUs % 1000000) * 1000};
    const int waited = gpiod_line_event_wait(arLine.line, &timeout);
    if (waited != 1)
    {
        return waited;
    }
    gpiod_line_event event{};
    if (gpiod_line_event_read(arLine.line, &event) != 0)
    {
        return -1;
    }
    arValue = event.event_type == GPIOD_LINE_EVENT_RISING_EDGE ? 1 : 0;
    return 1;
}

void gpiodRelease(tsGpiodLine* apLine)
{
    gpiod_line_release(apLine->line);
    gpiod_chip_close(apLine->chip);
    delete apLine;
}

}  // namespace platform
