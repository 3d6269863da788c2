// The stand-in for libgpiod's API 1: its calls on the chips of fake_gpiod.h, built with the library's own time_t.
#include <gpiod.h>

#include "fake_gpiod.h"

#include <cerrno>
#include <memory>
#include <vector>

using fake_gpiod::state;

// A line handle holds its chip and its index into the fake chip's lines.
struct gpiod_line
{
    gpiod_chip* chip;
    unsigned offset;
};

struct gpiod_chip
{
    fake_gpiod::tsChip* fake;
    // Each gpiod_chip_get_line call adds a new handle, so two requests for one offset give
    // distinct pointers; all are freed when the chip is deleted.
    std::vector<std::unique_ptr<gpiod_line>> lines;  // handed out by gpiod_chip_get_line, freed with the chip
};

namespace
{

// There is no bounds check here; it relies on the offset having been checked when
// gpiod_chip_get_line made the handle.
fake_gpiod::tsLine& fakeLine(gpiod_line* apLine) { return apLine->chip->fake->lines[apLine->offset]; }

int request(gpiod_line* apLine, const char* apConsumer, fake_gpiod::teDirection aDirection, fake_gpiod::teEdge aEdge,
            int aLevel)
{
    return fake_gpiod::hold(fakeLine(apLine), apConsumer, aDirection, aEdge, aLevel);
}

}  // namespace

gpiod_chip* gpiod_chip_open(const char* apPath)
{
    fake_gpiod::tsChip* fake = fake_gpiod::openChip(apPath);
    // openChip has already counted the open handle, or has set errno on failure.
    return fake == nullptr ? nullptr : new gpiod_chip{fake, {}};
}

void gpiod_chip_close(gpiod_chip* apChip)
{
    // Only the chip's handle count goes down; lines it handed out stay held unless
    // gpiod_line_release was called.
    --state().openHandles;
    delete apChip;
}

gpiod_line* gpiod_chip_get_line(gpiod_chip* apChip, unsigned int aOffset)
{
    // An offset past the chip's last line gives nullptr with errno EINVAL.
    if (aOffset >= apChip->fake->lines.size())
    {
        errno = EINVAL;
        return nullptr;
    }
    apChip->lines.push_back(std::make_unique<gpiod_line>(gpiod_line{apChip, aOffset}));
    return apChip->lines.back().get();
}

gpiod_line* gpiod_chip_find_line(gpiod_chip* apChip, const char* apName)
{
    // Returns a handle for the first line whose name matches; otherwise nullptr with errno ENOENT.
    for (unsigned offset = 0; offset < apChip->fake->lines.size(); ++offset)
    {
        if (apChip->fake->lines[offset].name == apName)
        {
            return gpiod_chip_get_line(apChip, offset);
        }
    }
    errno = ENOENT;
    return nullptr;
}

unsigned int gpiod_line_offset(gpiod_line* apLine) { return apLine->offset; }

int gpiod_line_request_output(gpiod_line* apLine, const char* apConsumer, int aValue)
{
    // Only an output request sets the level; the input and edge requests pass 0, which hold
    // ignores.
    return request(apLine, apConsumer, fake_gpiod::teDirection::eeOutput, fake_gpiod::teEdge::eeNone, aValue);
}

int gpiod_line_request_input(gpiod_line* apLine, const char* apConsumer)
{
    return request(apLine, apConsumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeNone, 0);
}

int gpiod_line_request_rising_edge_events(gpiod_line* apLine, const char* apConsumer)
{
    return request(apLine, apConsumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeRising, 0);
}

int gpiod_line_request_falling_edge_events(gpiod_line* apLine, const char* apConsumer)
{
    return request(apLine, apConsumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeFalling, 0);
}

int gpiod_line_request_both_edges_events(gpiod_line* apLine, const char* apConsumer)
{
    return request(apLine, apConsumer, fake_gpiod::teDirection::eeInput, fake_gpiod::teEdge::eeBoth, 0);
}

// Clears held and consumer only; direction, edge, level and any queued edges remain.
void gpiod_line_release(gpiod_line* apLine)
{
    fake_gpiod::tsLine& fake = fakeLine(apLine);
    fake.held = false;
    fake.consumer.clear();
}

int gpiod_line_get_value(gpiod_line* apLine) { return fakeLine(apLine).level; }

int gpiod_line_set_value(gpiod_line* apLine, int aValue)
{
    fakeLine(apLine).level = aValue;
    return 0;
}

// Records the time-out for the tests to check and never blocks: it answers 1 when an edge is
// queued and 0 otherwise.
int gpiod_line_event_wait(gpiod_line* apLine, const timespec* apTimeout)
{
    state().waitSeconds = apTimeout->tv_sec;
    state().waitNanoseconds = apTimeout->tv_nsec;
    return fakeLine(apLine).pendingEdges.empty() ? 0 : 1;
}

// Consumes the oldest queued edge, where any nonzero entry is rising; the timestamp is always {1,
// 2}, and an empty queue gives -1 with errno EAGAIN.
int gpiod_line_event_read(gpiod_line* apLine, gpiod_line_event* apEvent)
{
    fake_gpiod::tsLine& fake = fakeLine(apLine);
    if (fake.pendingEdges.empty())
    {
        errno = EAGAIN;
        return -1;
    }
    apEvent->ts = timespec{1, 2};
    apEvent->event_type = fake.pendingEdges.front() != 0 ? GPIOD_LINE_EVENT_RISING_EDGE : GPIOD_LINE_EVENT_FALLING_EDGE;
    fake.pendingEdges.pop_front();
    return 0;
}
