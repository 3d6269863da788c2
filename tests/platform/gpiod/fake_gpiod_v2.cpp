// The stand-in for libgpiod's API 2: its calls on the chips of fake_gpiod.h.
#include <gpiod.h>

#include "fake_gpiod.h"

#include <cerrno>
#include <string>

using fake_gpiod::state;

struct gpiod_chip
{
    fake_gpiod::tsChip* fake;
};

struct gpiod_line_settings
{
    fake_gpiod::teDirection direction = fake_gpiod::teDirection::eeNone;
    fake_gpiod::teEdge edge = fake_gpiod::teEdge::eeNone;
    int level = 0;
};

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

bool gpiod_is_gpiochip_device(const char* path) { return fake_gpiod::chipAt(path) != nullptr; }

gpiod_chip* gpiod_chip_open(const char* path)
{
    fake_gpiod::tsChip* fake = fake_gpiod::chipAt(path);
    if (fake == nullptr || fake->openError != 0)
    {
        errno = fake == nullptr ? ENOENT : fake->openError;
        return nullptr;
    }
    ++state().openHandles;
    return new gpiod_chip{fake};
}

void gpiod_chip_close(gpiod_chip* chip)
{
    --state().openHandles;
    delete chip;
}

int gpiod_chip_get_line_offset_from_name(gpiod_chip* chip, const char* name)
{
    for (unsigned offset = 0; offset < chip->fake->lines.size(); ++offset)
    {
        if (chip->fake->lines[offset].name == name)
        {
            return static_cast<int>(offset);
        }
    }
    errno = ENOENT;
    return -1;
}

gpiod_line_settings* gpiod_line_settings_new() { return new gpiod_line_settings; }

void gpiod_line_settings_free(gpiod_line_settings* settings) { delete settings; }

int gpiod_line_settings_set_direction(gpiod_line_settings* settings, gpiod_line_direction direction)
{
    settings->direction =
        direction == GPIOD_LINE_DIRECTION_OUTPUT ? fake_gpiod::teDirection::eeOutput : fake_gpiod::teDirection::eeInput;
    return 0;
}

int gpiod_line_settings_set_edge_detection(gpiod_line_settings* settings, gpiod_line_edge edge)
{
    switch (edge)
    {
    case GPIOD_LINE_EDGE_RISING:
        settings->edge = fake_gpiod::teEdge::eeRising;
        break;
    case GPIOD_LINE_EDGE_FALLING:
        settings->edge = fake_gpiod::teEdge::eeFalling;
        break;
    case GPIOD_LINE_EDGE_BOTH:
        settings->edge = fake_gpiod::teEdge::eeBoth;
        break;
    case GPIOD_LINE_EDGE_NONE:
        settings->edge = fake_gpiod::teEdge::eeNone;
        break;
    }
    return 0;
}

int gpiod_line_settings_set_output_value(gpiod_line_settings* settings, gpiod_line_value value)
{
    settings->level = value == GPIOD_LINE_VALUE_ACTIVE ? 1 : 0;
    return 0;
}

gpiod_line_config* gpiod_line_config_new() { return new gpiod_line_config; }

void gpiod_line_config_free(gpiod_line_config* config) { delete config; }

int gpiod_line_config_add_line_settings(gpiod_line_config* config, const unsigned int* offsets, size_t num_offsets,
                                        gpiod_line_settings* settings)
{
    if (num_offsets != 1 || config->added)
    {
        errno = EINVAL;  // the backend requests one line at a time
        return -1;
    }
    config->offset = offsets[0];
    config->settings = *settings;
    config->added = true;
    return 0;
}

gpiod_request_config* gpiod_request_config_new() { return new gpiod_request_config; }

void gpiod_request_config_free(gpiod_request_config* config) { delete config; }

void gpiod_request_config_set_consumer(gpiod_request_config* config, const char* consumer)
{
    config->consumer = consumer;
}

gpiod_line_request* gpiod_chip_request_lines(gpiod_chip* chip, gpiod_request_config* req_cfg,
                                             gpiod_line_config* line_cfg)
{
    if (!line_cfg->added || line_cfg->offset >= chip->fake->lines.size())
    {
        errno = EINVAL;
        return nullptr;
    }
    fake_gpiod::tsLine& line = chip->fake->lines[line_cfg->offset];
    if (line.held)
    {
        errno = EBUSY;
        return nullptr;
    }
    line.held = true;
    line.consumer = req_cfg != nullptr ? req_cfg->consumer : "";
    line.direction = line_cfg->settings.direction;
    line.edge = line_cfg->settings.edge;
    if (line.direction == fake_gpiod::teDirection::eeOutput)
    {
        line.level = line_cfg->settings.level;
    }
    ++state().openHandles;
    return new gpiod_line_request{chip->fake, line_cfg->offset};
}

void gpiod_line_request_release(gpiod_line_request* request)
{
    fake_gpiod::tsLine& line = request->fake->lines[request->offset];
    line.held = false;
    line.consumer.clear();
    --state().openHandles;
    delete request;
}

gpiod_line_value gpiod_line_request_get_value(gpiod_line_request* request, unsigned int offset)
{
    const fake_gpiod::tsLine* line = fakeLine(request, offset);
    if (line == nullptr)
    {
        return GPIOD_LINE_VALUE_ERROR;
    }
    return line->level != 0 ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
}

int gpiod_line_request_set_value(gpiod_line_request* request, unsigned int offset, gpiod_line_value value)
{
    fake_gpiod::tsLine* line = fakeLine(request, offset);
    if (line == nullptr)
    {
        return -1;
    }
    line->level = value == GPIOD_LINE_VALUE_ACTIVE ? 1 : 0;
    return 0;
}

int gpiod_line_request_wait_edge_events(gpiod_line_request* request, int64_t timeout_ns)
{
    state().waitSeconds = timeout_ns / 1000000000;
    state().waitNanoseconds = timeout_ns % 1000000000;
    return request->fake->lines[request->offset].pendingEdges.empty() ? 0 : 1;
}

int gpiod_line_request_read_edge_events(gpiod_line_request* request, gpiod_edge_event_buffer* buffer, size_t max_events)
{
    fake_gpiod::tsLine& line = request->fake->lines[request->offset];
    if (max_events < 1 || line.pendingEdges.empty())
    {
        errno = EINVAL;
        return -1;
    }
    buffer->event.type = line.pendingEdges.front() != 0 ? GPIOD_EDGE_EVENT_RISING_EDGE : GPIOD_EDGE_EVENT_FALLING_EDGE;
    line.pendingEdges.pop_front();
    return 1;
}

gpiod_edge_event_buffer* gpiod_edge_event_buffer_new(size_t capacity)
{
    return capacity == 1 ? new gpiod_edge_event_buffer{} : nullptr;
}

void gpiod_edge_event_buffer_free(gpiod_edge_event_buffer* buffer) { delete buffer; }

gpiod_edge_event* gpiod_edge_event_buffer_get_event(gpiod_edge_event_buffer* buffer, unsigned long index)
{
    return index == 0 ? &buffer->event : nullptr;
}

gpiod_edge_event_type gpiod_edge_event_get_event_type(gpiod_edge_event* event) { return event->type; }
