// camsim::tsResult: what a board command answers, as values that each host shows its own way.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framekit/roi.h"

namespace camsim
{

// A 32-bit word shown in hexadecimal ("0x3a040").
struct tsHexWord
{
    std::uint32_t value;
};

// A text shown between double quotes.
struct tsQuoted
{
    std::string text;
};

// A signal's change on the timeline: "<time>:<value>", the value in hexadecimal for signals wider than a bit.
struct tsChange
{
    std::int64_t timeUs;
    std::uint64_t value;
    bool hexadecimal;
};

// Something the hardware would not have done: "<time> us: <text>".
struct tsViolationRecord
{
    std::int64_t timeUs;
    std::string text;
};

// Integers (codes and numbers), flags, words, hexadecimal words, quoted texts, regions, volts, timeline entries.
using tcValue =
    std::variant<long long, bool, std::string, tsHexWord, tsQuoted, RozEdarur::ROI, float, tsChange, tsViolationRecord>;
using tcValues = std::vector<tcValue>;

struct tsResult
{
    // The result proper, after the command's name on its result line.
    tcValues values;
    // Lines that come before the result line (the violations, the list of commands).
    std::vector<tcValues> lines;
    // Non-empty: the command failed with this message after its lines were shown.
    std::string failure;
};

// The result that is only these values: no lines before it, no failure.
inline tsResult resultOf(tcValues aValues) { return {std::move(aValues), {}, {}}; }

// The values as camsim's scripts show them: each value's text, separated by blanks.
std::string text(const tcValues& aValues);

}  // namespace camsim
