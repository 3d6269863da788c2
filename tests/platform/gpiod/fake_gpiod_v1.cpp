// The stand-in for libgpiod's API 1: its calls on the chips of fake_gpiod.h, built with the library's own time_t.
#include <gpiod.h>

#include "fake_gpiod.h"

#include <cerrno>
#include <memory>
#include <vector>

using fake_gpiod::state;

struct gpiod_line
{
    gpiod_chip* chip;
    unsigned offset;
};

struct gpiod_chip
{
    fake_gpiod::tsChip* fake;
    std::vector<std::unique_ptr<gpiod_line>> lines;  // handed out by gpiod_chip_get_line, freed with the chip
};

namespace
{

fake_gpiod::tsLine& fakeLine(gpiod_line* apLine) { return apLine->chip->fake->lines[apLine->offset]; }

int request(gpiod_line* apLine, const char* apConsumer, fake_gpiod::teDirection aDirection, fake_gpiod::teEdge aEdge,
            int aLevel)
{
    fake_gpiod::tsLine& line = fakeLine(apLine);
    if (line.held)
    {
        errno = EBUSY;
        return -1;
    }
    line.held = true;
    line.consumer = apConsumer;
    line.direction = aDirection;
    line.edge = aEdge;
    if (aDirection == fake_gpiod::teDirection::eeOutput)
    {
        line.level = aLevel;
    }
    return 0;
}

}  // namespace

gpiod_chip* gpiod_chip_open(const char* path)
{
    fake_gpiod::tsChip* fake = fake_gpiod::chipAt(path);
    if (fake == nullptr || fake->openError != 0)
    {
        errno = fake == nullptr ? ENOENT : fake->openError;
        return nullptr;
    }
    ++state().openHandles;
    return new gpiod_chip{fake, {}};
}

void gpiod_chip_close(gpiod_chip* chip)
{
    --state().openHandles;
    delete chip;
}

gpiod_line* gpiod_chip_get_line(gpiod_chip* chip, unsigned int offset)
{
    if (offset >= chip->fake->lines.size())
    {
        errno = EINVAL;
        return nullptr;
    }
    chip->lines.push_back(std::make_unique<gpiod_line>(gpiod_line{chip, offset}));
    return chip->lines.back().get();
}

gpiod_line* gpiod_chip_find_line(gpiod_chip* chip, const char* name)
{
    for (unsigned offset = 0; offset < chip->fake->lines.size(); ++offset)
    {
        if (chip->fake->lines[offset].name == name)
        {
            return gpiod_chip_get_line(chip, offset);
        }
    }
    errno = ENOENT;
    return nullptr;
}

unsigned int gpiod_line_offset(gpiod_line* line) { return line->offset; }

int gpiod_line_request_output(gpiod_line* line, const char* consumer, int default_val)
{
    return request(line, consumer, fake_gpiod::teDirection::eeOutput, fake_gpiod::teEdge::eeNone, default_val);
}

int gpiod_line_request_input(gpiod_line* line, const char* consumer)
{
    return request(line, consumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeNone, 0);
}

int gpiod_line_request_rising_edge_events(gpiod_line* line, const char* consumer)
{
    return request(line, consumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeRising, 0);
}

int gpiod_line_request_falling_edge_events(gpiod_line* line, const char* consumer)
{
    return request(line, consumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeFalling, 0);
}

int gpiod_line_request_both_edges_events(gpiod_line* line, const char* consumer)
{
    return request(line, consumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeBoth, 0);
}

void gpiod_line_release(gpiod_line* line)
{
    fake_gpiod::tsLine& fake = fakeLine(line);
    fake.held = false;
    fake.consumer.clear();
}

int gpiod_line_get_value(gpiod_line* line) { return fakeLine(line).level; }

int gpiod_line_set_value(gpiod_line* line, int value)
{
    fakeLine(line).level = value;
    return 0;
}

int gpiod_line_event_wait(gpiod_line* line, const timespec* timeout)
{
    state().waitSeconds = timeout->tv_sec;
    state().waitNanoseconds = timeout->tv_nsec;
    return fakeLine(line).pendingEdges.empty() ? 0 : 1;
}

int gpiod_line_event_read(gpiod_line* line, gpiod_line_event* event)
{
    fake_gpiod::tsLine& fake = fakeLine(line);
    if (fake.pendingEdges.empty())
    {
        errno = EAGAIN;
        return -1;
    }
    event->ts = timespec{1, 2};
    event->event_type = fake.pendingEdges.front() != 0 ? GPIOD_LINE_EVENT_RISING_EDGE : GPIOD_LINE_EVENT_FALLING_EDGE;
    fake.pendingEdges.pop_front();
    return 0;
}
