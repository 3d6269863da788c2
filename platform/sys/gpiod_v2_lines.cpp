// GPIO lines through libgpiod's API 2 (Debian 13's libgpiod 2.2).
#include "sys/gpiod_lines.h"

#include <gpiod.h>

#include <cerrno>
#include <limits>
#include <memory>

namespace platform
{

// One requested line, owned by whoever gpiodRequest returned it to until it is passed to
// gpiodRelease.
struct tsGpiodLine
{
    gpiod_line_request* request;
    // The line's offset on its chip, the key that the request's get and set calls take.
    unsigned offset;
    gpiod_edge_event_buffer* events;  // room for one event; only for a line requested for edge events
};

namespace
{

// The library's objects, freed however the function that made them leaves.
template <typename tObject, void (*tFree)(tObject*)>
struct tsFreed
{
    // Calls the library's own free function. unique_ptr calls no deleter for a null pointer, so
    // tFree never receives null.
    void operator()(tObject* apObject) const { tFree(apObject); }
};
using tcChip = std::unique_ptr<gpiod_chip, tsFreed<gpiod_chip, gpiod_chip_close>>;
using tcSettings = std::unique_ptr<gpiod_line_settings, tsFreed<gpiod_line_settings, gpiod_line_settings_free>>;
using tcLineConfig = std::unique_ptr<gpiod_line_config, tsFreed<gpiod_line_config, gpiod_line_config_free>>;
using tcRequestConfig = std::unique_ptr<gpiod_request_config, tsFreed<gpiod_request_config, gpiod_request_config_free>>;

}  // namespace

int gpiodFindLine(const char* apChipPath, const char* apName, unsigned& arOffset)
{
    // A path that is not a GPIO chip answers 0, "no such line", instead of failing the look-up.
    if (!gpiod_is_gpiochip_device(apChipPath))
    {
        return 0;
    }
    const tcChip chip(gpiod_chip_open(apChipPath));
    // A chip that does not open gives -1, so that both failures reach the single test below.
    const int offset = chip ? gpiod_chip_get_line_offset_from_name(chip.get(), apName) : -1;
    if (offset >= 0)
    {
        arOffset = static_cast<unsigned>(offset);
        return 1;
    }
    // A chip that opened and lacks the name gives 0 (ENOENT). A chip that could not be opened, or
    // any other look-up error, gives -1.
    return chip && errno == ENOENT ? 0 : -1;
}

namespace
{

// The settings of a line requested for aUse, or nullptr with errno.
tcSettings settingsFor(teGpiodUse aUse, int aValue)
{
    tcSettings settings(gpiod_line_settings_new());
    if (!settings)
    {
        return settings;
    }
    const bool output = aUse == teGpiodUse::eeOutput;
    // Each setter's result is OR-ed into failed, so any one failing makes it nonzero. The settings
    // are then dropped, and the caller gets null.
    int failed = gpiod_line_settings_set_direction(settings.get(),
                                                   output ? GPIOD_LINE_DIRECTION_OUTPUT : GPIOD_LINE_DIRECTION_INPUT);
    switch (aUse)
    {
    case teGpiodUse::eeOutput:
        failed |= gpiod_line_settings_set_output_value(settings.get(), aValue != 0 ? GPIOD_LINE_VALUE_ACTIVE
                                                                                   : GPIOD_LINE_VALUE_INACTIVE);
        break;
    case teGpiodUse::eeInput:
        break;
    case teGpiodUse::eeRisingEdges:
        failed |= gpiod_line_settings_set_edge_detection(settings.get(), GPIOD_LINE_EDGE_RISING);
        break;
    case teGpiodUse::eeFallingEdges:
        failed |= gpiod_line_settings_set_edge_detection(settings.get(), GPIOD_LINE_EDGE_FALLING);
        break;
    case teGpiodUse::eeBothEdges:
        failed |= gpiod_line_settings_set_edge_detection(settings.get(), GPIOD_LINE_EDGE_BOTH);
        break;
    }
    if (failed != 0)
    {
        settings.reset();
    }
    return settings;
}

// True only for the three edge uses; only these get an event buffer.
bool wantsEvents(teGpiodUse aUse) { return aUse != teGpiodUse::eeOutput && aUse != teGpiodUse::eeInput; }

void freeEvents(gpiod_edge_event_buffer* apEvents)
{
    if (apEvents != nullptr)
    {
        gpiod_edge_event_buffer_free(apEvents);
    }
}

}  // namespace

tsGpiodLine* gpiodRequest(const char* apChipPath, unsigned aOffset, teGpiodUse aUse, int aValue)
{
    const tcChip chip(gpiod_chip_open(apChipPath));
    if (!chip)
    {
        return nullptr;
    }
    // Settings, line config and request config are freed by their unique_ptrs on every return,
    // including success.
    const tcSettings settings = settingsFor(aUse, aValue);
    const tcLineConfig lines(gpiod_line_config_new());
    const tcRequestConfig config(gpiod_request_config_new());
    if (!settings || !lines || !config ||
        gpiod_line_config_add_line_settings(lines.get(), &aOffset, 1, settings.get()) != 0)
    {
        return nullptr;
    }
    gpiod_request_config_set_consumer(config.get(), kGpiodConsumer);
    gpiod_edge_event_buffer* events = nullptr;
    // The one-event buffer is made before the request, so that a failure here leaves no line held.
    if (wantsEvents(aUse) && (events = gpiod_edge_event_buffer_new(1)) == nullptr)
    {
        return nullptr;
    }
    // The request holds the line on its own: the chip is closed here, as it is no longer needed.
    gpiod_line_request* request = gpiod_chip_request_lines(chip.get(), config.get(), lines.get());
    if (request == nullptr)
    {
        // errno is kept across freeEvents, so the caller sees why the request failed.
        const int error = errno;
        freeEvents(events);
        errno = error;
        return nullptr;
    }
    return new tsGpiodLine{request, aOffset, events};
}

int gpiodSetValue(tsGpiodLine& arLine, int aValue)
{
    return gpiod_line_request_set_value(arLine.request, arLine.offset,
                                        aValue != 0 ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE);
}

int gpiodGetValue(tsGpiodLine& arLine) { return gpiod_line_request_get_value(arLine.request, arLine.offset); }

int gpiodWaitEvent(tsGpiodLine& arLine, std::int64_t aTimeoutUs, int& arValue)
{
    if (arLine.events == nullptr)
    {
        // A line requested without edge detection has no events to wait for.
        errno = EPERM;
        return -1;
    }
    // The largest microsecond count whose nanosecond product still fits in int64, about 292 years.
    // A longer time-out is clamped to it rather than overflowing.
    constexpr std::int64_t kLongestUs = std::numeric_limits<std::int64_t>::max() / 1000;
    const int waited =
        gpiod_line_request_wait_edge_events(arLine.request, (aTimeoutUs < kLongestUs ? aTimeoutUs : kLongestUs) * 1000);
    if (waited != 1)
    {
        return waited;
    }
    // Exactly one event is read into the one-event buffer; any other count is a failure.
    if (gpiod_line_request_read_edge_events(arLine.request, arLine.events, 1) != 1)
    {
        return -1;
    }
    gpiod_edge_event* event = gpiod_edge_event_buffer_get_event(arLine.events, 0);
    // A rising edge leaves the line high (1); a falling edge leaves it low (0).
    arValue = gpiod_edge_event_get_event_type(event) == GPIOD_EDGE_EVENT_RISING_EDGE ? 1 : 0;
    return 1;
}

void gpiodRelease(tsGpiodLine* apLine)
{
    gpiod_line_request_release(apLine->request);
    // freeEvents skips the null buffer of a line requested without edge events.
    freeEvents(apLine->events);
    delete apLine;
}

}  // namespace platform
