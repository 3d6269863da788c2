// The stand-in for libgpiod's API 2: its calls on the chips of fake_gpiod.h.
#include <gpiod.h>

#include "fake_gpiod.h"

#include <cerrno>
#include <string>

using fake_gpiod::state;

// The handle owns only itself: it points at a chip kept in the shared fake state, and
// gpiod_chip_close deletes the handle alone.
struct gpiod_chip
{
    fake_gpiod::tsChip* fake;
};

// Defaults of no direction, no edge and level 0 reach hold for any setting a caller never sets.
struct gpiod_line_settings
{
    fake_gpiod::teDirection direction = fake_gpiod::teDirection::eeNone;
    fake_gpiod::teEdge edge = fake_gpiod::teEdge::eeNone;
    int level = 0;
};

// Holds one line's offset and a copy of its settings; added marks it as filled, and
// gpiod_chip_request_lines refuses the config until it is set.
struct gpiod_line_config
{
    unsigned offset = 0;
    gpiod_line_settings settings;
    bool added = false;
};

struct gpiod_request_config
{
    std::string consumer;
};

// Every get, set, wait, read and release on the request goes to fake->lines[offset].
struct gpiod_line_request
{
    fake_gpiod::tsChip* fake;
    unsigned offset;
};

struct gpiod_edge_event
{
    gpiod_edge_event_type type;
};

struct gpiod_edge_event_buffer
{
    gpiod_edge_event event;
};

namespace
{

// Only the offset the request was made for resolves; any other offset sets EINVAL and gives null,
// which each caller turns into its own failure value.
fake_gpiod::tsLine* fakeLine(gpiod_line_request* apRequest, unsigned aOffset)
{
    if (aOffset != apRequest->offset)
    {
        errno = EINVAL;
        return nullptr;
    }
    return &apRequest->fake->lines[aOffset];
}

}  // namespace

// A path counts as a chip only when state() has a chip registered at it.
bool gpiod_is_gpiochip_device(const char* apPath) { return fake_gpiod::chipAt(apPath) != nullptr; }

// A null from openChip is returned as the failure; a new handle is made only for a chip found.
gpiod_chip* gpiod_chip_open(const char* apPath)
{
    fake_gpiod::tsChip* fake = fake_gpiod::openChip(apPath);
    return fake == nullptr ? nullptr : new gpiod_chip{fake};
}

// Only the open count and this handle change; the chip and its lines stay in state(), and any line
// held through it stays held until its request is released.
void gpiod_chip_close(gpiod_chip* apChip)
{
    --state().openHandles;
    delete apChip;
}

// Linear search by offset where the first name that matches wins, e.g. "XRESET" on a chip with
// lines {"SPARE", "XRESET"} gives 1; with no match it sets ENOENT and returns -1.
int gpiod_chip_get_line_offset_from_name(gpiod_chip* apChip, const char* apName)
{
    for (unsigned offset = 0; offset < apChip->fake->lines.size(); ++offset)
    {
        if (apChip->fake->lines[offset].name == apName)
        {
            return static_cast<int>(offset);
        }
    }
    errno = ENOENT;
    return -1;
}

gpiod_line_settings* gpiod_line_settings_new() { return new gpiod_line_settings; }

void gpiod_line_settings_free(gpiod_line_settings* apSettings) { delete apSettings; }

// Only OUTPUT maps to output; every other direction value, whatever it is, becomes input.
int gpiod_line_settings_set_direction(gpiod_line_settings* apSettings, gpiod_line_direction aDirection)
{
    apSettings->direction = aDirection == GPIOD_LINE_DIRECTION_OUTPUT ? fake_gpiod::teDirection::eeOutput
                                                                      : fake_gpiod::teDirection::eeInput;
    return 0;
}

// An edge value outside these four cases leaves the setting as it was and still returns 0.
int gpiod_line_settings_set_edge_detection(gpiod_line_settings* apSettings, gpiod_line_edge aEdge)
{
    switch (aEdge)
    {
    case GPIOD_LINE_EDGE_RISING:
        apSettings->edge = fake_gpiod::teEdge::eeRising;
        break;
    case GPIOD_LINE_EDGE_FALLING:
        apSettings->edge = fake_gpiod::teEdge::eeFalling;
        break;
    case GPIOD_LINE_EDGE_BOTH:
        apSettings->edge = fake_gpiod::teEdge::eeBoth;
        break;
    case GPIOD_LINE_EDGE_NONE:
        apSettings->edge = fake_gpiod::teEdge::eeNone;
        break;
    }
    return 0;
}

// Only ACTIVE stores 1; INACTIVE and ERROR both store 0.
int gpiod_line_settings_set_output_value(gpiod_line_settings* apSettings, gpiod_line_value aValue)
{
    apSettings->level = aValue == GPIOD_LINE_VALUE_ACTIVE ? 1 : 0;
    return 0;
}

gpiod_line_config* gpiod_line_config_new() { return new gpiod_line_config; }

void gpiod_line_config_free(gpiod_line_config* apConfig) { delete apConfig; }

// The settings are copied by value, so the caller may free apSettings straight after this call.
int gpiod_line_config_add_line_settings(gpiod_line_config* apConfig, const unsigned int* apOffsets, size_t aCount,
                                        gpiod_line_settings* apSettings)
{
    if (aCount != 1 || apConfig->added)
    {
        errno = EINVAL;  // the backend requests one line at a time
        return -1;
    }
    // Only the first offset is read, since aCount was checked to be exactly 1.
    apConfig->offset = apOffsets[0];
    apConfig->settings = *apSettings;
    apConfig->added = true;
    return 0;
}

gpiod_request_config* gpiod_request_config_new() { return new gpiod_request_config; }

void gpiod_request_config_free(gpiod_request_config* apConfig) { delete apConfig; }

void gpiod_request_config_set_consumer(gpiod_request_config* apConfig, const char* apConsumer)
{
    apConfig->consumer = apConsumer;
}

// It refuses with EINVAL a config never filled or an offset at or past the chip's line count, e.g.
// offset 1 on a one-line chip. A null request config gives an empty consumer. When hold returns
// nonzero, it returns null and counts no handle.
gpiod_line_request* gpiod_chip_request_lines(gpiod_chip* apChip, gpiod_request_config* apRequestConfig,
                                             gpiod_line_config* apLineConfig)
{
    if (!apLineConfig->added || apLineConfig->offset >= apChip->fake->lines.size())
    {
        errno = EINVAL;
        return nullptr;
    }
    const gpiod_line_settings& settings = apLineConfig->settings;
    const char* consumer = apRequestConfig != nullptr ? apRequestConfig->consumer.c_str() : "";
    if (fake_gpiod::hold(apChip->fake->lines[apLineConfig->offset], consumer, settings.direction, settings.edge,
                         settings.level) != 0)
    {
        return nullptr;
    }
    // The count rises only after a successful hold, matching the single decrement in
    // gpiod_line_request_release.
    ++state().openHandles;
    return new gpiod_line_request{apChip->fake, apLineConfig->offset};
}

// Clearing held and consumer lets the line be requested again; its direction, edge and level stay
// as they were.
void gpiod_line_request_release(gpiod_line_request* apRequest)
{
    fake_gpiod::tsLine& line = apRequest->fake->lines[apRequest->offset];
    line.held = false;
    line.consumer.clear();
    --state().openHandles;
    delete apRequest;
}

// An offset other than the requested one gives ERROR with errno EINVAL from fakeLine; any nonzero
// level reads as ACTIVE.
gpiod_line_value gpiod_line_request_get_value(gpiod_line_request* apRequest, unsigned int aOffset)
{
    const fake_gpiod::tsLine* line = fakeLine(apRequest, aOffset);
    if (line == nullptr)
    {
        return GPIOD_LINE_VALUE_ERROR;
    }
    return line->level != 0 ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
}

int gpiod_line_request_set_value(gpiod_line_request* apRequest, unsigned int aOffset, gpiod_line_value aValue)
{
    fake_gpiod::tsLine* line = fakeLine(apRequest, aOffset);
    if (line == nullptr)
    {
        return -1;
    }
    line->level = aValue == GPIOD_LINE_VALUE_ACTIVE ? 1 : 0;
    return 0;
}

// Nothing blocks: the time-out is only recorded, split into whole seconds and remaining
// nanoseconds (1500000000 ns gives 1 and 500000000), and the result is 1 when an edge is queued
// and 0 when none is.
int gpiod_line_request_wait_edge_events(gpiod_line_request* apRequest, int64_t aTimeoutNs)
{
    state().waitSeconds = aTimeoutNs / 1000000000;
    state().waitNanoseconds = aTimeoutNs % 1000000000;
    return apRequest->fake->lines[apRequest->offset].pendingEdges.empty() ? 0 : 1;
}

// It takes one queued edge per call even when aMaxEvents is larger. A nonzero front entry reads as
// a rising edge and zero as a falling one. An empty queue or aMaxEvents of 0 sets EINVAL.
int gpiod_line_request_read_edge_events(gpiod_line_request* apRequest, gpiod_edge_event_buffer* apBuffer,
                                        size_t aMaxEvents)
{
    fake_gpiod::tsLine& line = apRequest->fake->lines[apRequest->offset];
    if (aMaxEvents < 1 || line.pendingEdges.empty())
    {
        errno = EINVAL;
        return -1;
    }
    apBuffer->event.type =
        line.pendingEdges.front() != 0 ? GPIOD_EDGE_EVENT_RISING_EDGE : GPIOD_EDGE_EVENT_FALLING_EDGE;
    line.pendingEdges.pop_front();
    return 1;
}

// Any capacity other than 1 gives null, because the buffer holds one event.
gpiod_edge_event_buffer* gpiod_edge_event_buffer_new(size_t aCapacity)
{
    return aCapacity == 1 ? new gpiod_edge_event_buffer{} : nullptr;
}

void gpiod_edge_event_buffer_free(gpiod_edge_event_buffer* apBuffer) { delete apBuffer; }

// Only index 0 names the single stored event; every other index gives null.
gpiod_edge_event* gpiod_edge_event_buffer_get_event(gpiod_edge_event_buffer* apBuffer, unsigned long aIndex)
{
    return aIndex == 0 ? &apBuffer->event : nullptr;
}

gpiod_edge_event_type gpiod_edge_event_get_event_type(gpiod_edge_event* apEvent) { return apEvent->type; }
