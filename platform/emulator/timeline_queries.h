// emu timeline queries: how long a signal held a value, and which of two changes came first.
#pragma once

#include "emulator/timeline.h"

#include <cstdint>
#include <string>

namespace emu
{

// A signal's change, optionally to one value: "XRESET=1", or "SPI_REGISTER" for any change of it.
struct tsEdge
{
    std::string signal;
    bool anyValue;
    std::uint64_t value;

    // Parses "NAME" or "NAME=VALUE" (VALUE decimal or 0x hexadecimal); throws std::invalid_argument.
    static tsEdge parse(const std::string& aText);
    std::string text() const;
};

struct tsHold
{
    bool ended;             // the signal left the value at least once
    std::int64_t shortest;  // the shortest stretch at the value that ended, in µs
    std::int64_t at;        // when that stretch began
};

// The number of signal aName, for a query over its whole history. Throws std::out_of_range for an unknown signal,
// and std::runtime_error when the ring has overwritten some of its changes: an answer from the rest could pass
// falsely, as the change asked about may be among the lost ones.
std::uint32_t wholeSignal(const tcTimeline& aTimeline, const std::string& aName);

// Every stretch during which aSignal held aValue and then changed, from its initial value (or its oldest change
// still held); throws as wholeSignal does, and std::invalid_argument for a value wider than the signal.
tsHold shortestHold(const tcTimeline& aTimeline, const std::string& aSignal, std::uint64_t aValue);

// The place in the timeline of the first change matching aEdge, or -1; its time in aTimeUs. Throws as
// shortestHold does.
long firstChange(const tcTimeline& aTimeline, const tsEdge& aEdge, std::int64_t& aTimeUs);

}  // namespace emu
