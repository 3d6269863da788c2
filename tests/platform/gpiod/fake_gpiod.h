// The GPIO lines' tests' stand-in for libgpiod: chips of named lines in memory, which record what was asked of them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Free of time_t: the stand-in of libgpiod 1 is built with the library's time_t, the tests with the build's.
namespace fake_gpiod
{

enum class teDirection
{
    eeNone,
    eeInput,
    eeOutput,
};

enum class teEdge
{
    eeNone,
    eeRising,
    eeFalling,
    eeBoth,
};

struct tsLine
{
    std::string name;
    bool held = false;  // requested, by the backend or (set by a test) by another consumer
    std::string consumer;
    teDirection direction = teDirection::eeNone;
    teEdge edge = teEdge::eeNone;
    int level = 0;                 // an output's level as the backend set it, an input's as the test drives it
    std::deque<int> pendingEdges;  // queued by the test: 1 a rising edge, 0 a falling one
};

struct tsChip
{
    std::string path;
    std::vector<tsLine> lines;
    int openError = 0;  // when not 0, opening the chip fails with this errno
};

struct tsState
{
    std::vector<tsChip> chips;
    int openHandles = 0;  // chips and line requests opened and not yet closed
    // The time-out of the last wait for an edge, as the library read it.
    std::int64_t waitSeconds = -1;
    std::int64_t waitNanoseconds = -1;
};

// The one state of the process; each test sets it anew.
tsState& state();
tsChip* chipAt(const char* apPath);
// The chip at apPath opened (one more open handle), or nullptr with errno ENOENT or the chip's openError.
tsChip* openChip(const char* apPath);
// The line held for apConsumer as asked (an output at aLevel): 0, or -1 with errno EBUSY when it is held already.
int hold(tsLine& arLine, const char* apConsumer, teDirection aDirection, teEdge aEdge, int aLevel);

}  // namespace fake_gpiod
