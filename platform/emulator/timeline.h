// emu::tcTimeline: every change of every modelled signal with its virtual time, kept in a preallocated ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace emu
{

struct tsSignal
{
    std::string name;
    unsigned width;  // bits
    std::uint64_t initial;
};

struct tsChange
{
    std::int64_t timeUs;
    std::uint32_t signal;
    std::uint64_t value;
};

class tcTimeline;

// Receives every change once, in order, before the ring overwrites it (a trace file).
class tcTimelineSink
{
public:
    virtual ~tcTimelineSink() = default;
    // Never throws: a change that could not be written is reported by the next flush or close.
    virtual void take(const tcTimeline& aTimeline, const tsChange& aChange) = 0;
    // Writes out what it holds; throws std::runtime_error naming the file and the system's error when any write
    // since it was made has failed.
    virtual void flush() = 0;
    // Ends the trace at virtual time aEndUs (no change comes later) and writes it out; throws as flush.
    virtual void close(std::int64_t aEndUs) = 0;
};

class tcTimeline
{
public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 16;

    explicit tcTimeline(std::size_t aCapacity = kDefaultCapacity);
    ~tcTimeline();
    tcTimeline(const tcTimeline&) = delete;
    tcTimeline& operator=(const tcTimeline&) = delete;

    // Declares a signal before anything is recorded on it; answers its number.
    std::uint32_t addSignal(const std::string& aName, unsigned aWidth, std::uint64_t aInitial);
    const std::vector<tsSignal>& signals() const { return mSignals; }
    // The number of a signal by name, or -1.
    int find(const std::string& aName) const;

    // O(1) and allocation-free: the ring is allocated up front. Times never go backwards.
    void record(std::int64_t aTimeUs, std::uint32_t aSignal, std::uint64_t aValue);
    // An event that carries values (a register frame, a conversion, a bus write): its 1-bit strobe signal rises
    // before them and falls after them, so that the same values twice still show as two events.
    void recordEvent(std::int64_t aTimeUs, std::uint32_t aStrobe,
                     std::initializer_list<std::pair<std::uint32_t, std::uint64_t>> aValues);

    // How many changes the ring holds at most.
    std::size_t capacity() const { return mRing.size(); }
    // The changes still held, oldest first, and how many older ones the ring has overwritten.
    std::size_t size() const;
    const tsChange& at(std::size_t aIndex) const;
    std::uint64_t dropped() const { return mTotal - size(); }
    // How many changes of one signal the ring has overwritten.
    std::uint64_t droppedOf(std::uint32_t aSignal) const { return mDroppedBySignal.at(aSignal); }
    // One signal's held changes as (time, value), oldest first.
    std::vector<std::pair<std::int64_t, std::uint64_t>> history(const std::string& aName) const;

    // From now on every change also goes to aSink, starting with those still held. A sink set before is
    // replaced; close it first (closeSink) for its closing time.
    void setSink(std::unique_ptr<tcTimelineSink> aSink);
    // Hands the sink every change recorded so far and flushes it; throws as the sink's flush.
    void flush();
    // Hands the sink every change recorded so far, closes it at aEndUs and lets it go; throws as the sink's close
    // (the sink is let go either way). Nothing happens without a sink.
    void closeSink(std::int64_t aEndUs);

private:
    void feedSink(std::uint64_t aUpTo);

    std::vector<tsSignal> mSignals;
    std::vector<tsChange> mRing;
    std::vector<std::uint64_t> mDroppedBySignal;
    std::uint64_t mTotal = 0;
    std::unique_ptr<tcTimelineSink> mSink;
    std::uint64_t mFed = 0;
};

}  // namespace emu
