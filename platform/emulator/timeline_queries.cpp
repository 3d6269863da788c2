// emu timeline queries: walks the held changes in order; the signal's initial value starts the first stretch.
#include "emulator/timeline_queries.h"

#include <cstdlib>
#include <stdexcept>

namespace emu
{

// Text with no '=' becomes an any-value edge named by the whole text. strtoull with base 0 also
// reads a leading 0 as octal. An empty value, trailing characters or an empty name throw. For
// example, "XRESET=0x1" gives {XRESET, false, 1}.
tsEdge tsEdge::parse(const std::string& aText)
{
    const std::size_t equals = aText.find('=');
    if (equals == std::string::npos)
    {
        return {aText, true, 0};
    }
    const std::string value = aText.substr(equals + 1);
    char* end = nullptr;
    const unsigned long long number = std::strtoull(value.c_str(), &end, 0);
    if (value.empty() || *end != '\0' || equals == 0)
    {
        throw std::invalid_argument("not SIGNAL or SIGNAL=VALUE: " + aText);
    }
    return {aText.substr(0, equals), false, number};
}

// The value is always printed in decimal, so "X=0x10" comes back as "X=16".
std::string tsEdge::text() const { return anyValue ? signal : signal + "=" + std::to_string(value); }

namespace
{

// A value the signal cannot take would make a query pass vacuously (it never came, so nothing came before it).
void requireFits(const tsSignal& aSignal, std::uint64_t aValue)
{
    // A 64-bit signal is skipped, since shifting by 64 is undefined. For a 1-bit signal, the value
    // 2 shifted by 1 is 1, so it throws.
    if (aSignal.width < 64 && (aValue >> aSignal.width) != 0)
    {
        throw std::invalid_argument(aSignal.name + "=" + std::to_string(aValue) + ": wider than the signal's " +
                                    std::to_string(aSignal.width) + " bit" + (aSignal.width == 1 ? "" : "s"));
    }
}

}  // namespace

std::uint32_t wholeSignal(const tcTimeline& aTimeline, const std::string& aName)
{
    const int signal = aTimeline.find(aName);
    if (signal < 0)
    {
        throw std::out_of_range("no signal " + aName);
    }
    const auto number = static_cast<std::uint32_t>(signal);
    const std::uint64_t lost = aTimeline.droppedOf(number);
    if (lost != 0)
    {
        throw std::runtime_error(aName + " lost " + std::to_string(lost) +
                                 " of its changes: the timeline keeps only the latest " +
                                 std::to_string(aTimeline.capacity()) + " changes of all signals");
    }
    return number;
}

tsHold shortestHold(const tcTimeline& aTimeline, const std::string& aSignal, std::uint64_t aValue)
{
    const std::uint32_t signal = wholeSignal(aTimeline, aSignal);
    requireFits(aTimeline.signals()[signal], aValue);
    tsHold hold{false, 0, 0};
    // The first stretch starts at time 0 from the initial value. A change to the value already
    // held does not end a stretch.
    std::uint64_t current = aTimeline.signals()[signal].initial;
    std::int64_t since = 0;
    for (std::size_t index = 0; index < aTimeline.size(); ++index)
    {
        const tsChange& change = aTimeline.at(index);
        if (change.signal != signal || change.value == current)
        {
            continue;
        }
        // Only stretches that end are counted, and ties keep the earlier one. For example, with
        // initial 0 and changes 1@5, 0@8, 1@20, 0@22, asking for 1 gives {true, 2, 20}.
        if (current == aValue && (!hold.ended || change.timeUs - since < hold.shortest))
        {
            hold = {true, change.timeUs - since, since};
        }
        current = change.value;
        since = change.timeUs;
    }
    return hold;
}

long firstChange(const tcTimeline& aTimeline, const tsEdge& aEdge, std::int64_t& aTimeUs)
{
    const std::uint32_t signal = wholeSignal(aTimeline, aEdge.signal);
    if (!aEdge.anyValue)
    {
        requireFits(aTimeline.signals()[signal], aEdge.value);
    }
    // Any recorded change matches, including one that repeats the value before it. aTimeUs is left
    // untouched when the answer is -1.
    for (std::size_t index = 0; index < aTimeline.size(); ++index)
    {
        const tsChange& change = aTimeline.at(index);
        if (change.signal == signal && (aEdge.anyValue || change.value == aEdge.value))
        {
            aTimeUs = change.timeUs;
            return static_cast<long>(index);
        }
    }
    return -1;
}

}  // namespace emu
