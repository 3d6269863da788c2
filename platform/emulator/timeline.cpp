// emu::tcTimeline: a ring indexed by the running change count; a sink is fed before a change is overwritten.
#include "emulator/timeline.h"

#include <stdexcept>

namespace emu
{

// A capacity of 0 becomes 1, so the modulo in record, at and feedSink never divides by zero.
tcTimeline::tcTimeline(std::size_t aCapacity)
    : mRing(aCapacity == 0 ? 1 : aCapacity)
{
}

tcTimeline::~tcTimeline()
{
    if (!mSink)
    {
        return;
    }
    // Changes not yet handed over are fed first, so the sink has everything before its final
    // flush.
    feedSink(mTotal);
    try
    {
        mSink->flush();
    }
    catch (const std::runtime_error&)
    {
        // Nobody is left to tell; the sink's owner reports failures through flush or closeSink before this.
    }
}

std::uint32_t tcTimeline::addSignal(const std::string& aName, unsigned aWidth, std::uint64_t aInitial)
{
    if (find(aName) >= 0 || aWidth == 0 || aWidth > 64)
    {
        throw std::invalid_argument("signal " + aName + " declared twice or of no width");
    }
    // The signal's number is its index here. mDroppedBySignal grows in step with mSignals, so a
    // slot's signal number can index it.
    mSignals.push_back({aName, aWidth, aInitial});
    mDroppedBySignal.push_back(0);
    return static_cast<std::uint32_t>(mSignals.size() - 1);
}

int tcTimeline::find(const std::string& aName) const
{
    for (std::size_t index = 0; index < mSignals.size(); ++index)
    {
        if (mSignals[index].name == aName)
        {
            return static_cast<int>(index);
        }
    }
    return -1;
}

void tcTimeline::record(std::int64_t aTimeUs, std::uint32_t aSignal, std::uint64_t aValue)
{
    // With a sink, when every held change is still unfed, the oldest one is handed over before it
    // is overwritten. For example, with capacity 4, mTotal 4 and mFed 0, sequence 0 is fed and
    // then its slot is reused.
    if (mSink && mTotal - mFed == mRing.size())
    {
        feedSink(mTotal - mRing.size() + 1);
    }
    // The slot is the running count modulo capacity; once mTotal reaches capacity, this slot holds
    // the oldest change.
    tsChange& slot = mRing[static_cast<std::size_t>(mTotal % mRing.size())];
    if (mTotal >= mRing.size())
    {
        // The loss is counted against the signal of the change being overwritten, not the one
        // being recorded.
        ++mDroppedBySignal[slot.signal];
    }
    slot = {aTimeUs, aSignal, aValue};
    ++mTotal;
}

void tcTimeline::recordEvent(std::int64_t aTimeUs, std::uint32_t aStrobe,
                             std::initializer_list<std::pair<std::uint32_t, std::uint64_t>> aValues)
{
    record(aTimeUs, aStrobe, 1);
    for (const auto& value : aValues)
    {
        record(aTimeUs, value.first, value.second);
    }
    record(aTimeUs, aStrobe, 0);
}

std::size_t tcTimeline::size() const { return mTotal < mRing.size() ? static_cast<std::size_t>(mTotal) : mRing.size(); }

const tsChange& tcTimeline::at(std::size_t aIndex) const
{
    // Index 0 is the oldest change still held. With capacity 4 and mTotal 10, size is 4 and at(0)
    // is sequence 6, which sits in slot 2.
    const std::uint64_t sequence = mTotal - size() + aIndex;
    return mRing[static_cast<std::size_t>(sequence % mRing.size())];
}

std::vector<std::pair<std::int64_t, std::uint64_t>> tcTimeline::history(const std::string& aName) const
{
    const int signal = find(aName);
    if (signal < 0)
    {
        throw std::out_of_range("no signal " + aName);
    }
    std::vector<std::pair<std::int64_t, std::uint64_t>> changes;
    for (std::size_t index = 0; index < size(); ++index)
    {
        const tsChange& change = at(index);
        if (change.signal == static_cast<std::uint32_t>(signal))
        {
            changes.emplace_back(change.timeUs, change.value);
        }
    }
    return changes;
}

void tcTimeline::feedSink(std::uint64_t aUpTo)
{
    const std::uint64_t oldest = mTotal - size();
    // Feeding starts at the later of mFed and the oldest held sequence, since anything older is no
    // longer in the ring.
    for (std::uint64_t sequence = mFed < oldest ? oldest : mFed; sequence < aUpTo; ++sequence)
    {
        mSink->take(*this, mRing[static_cast<std::size_t>(sequence % mRing.size())]);
    }
    mFed = aUpTo;
}

void tcTimeline::setSink(std::unique_ptr<tcTimelineSink> aSink)
{
    mSink = std::move(aSink);
    // The new sink starts from the oldest held change, so it gets every change still in the ring.
    mFed = mTotal - size();
}

void tcTimeline::flush()
{
    if (mSink)
    {
        feedSink(mTotal);
        mSink->flush();
    }
}

void tcTimeline::closeSink(std::int64_t aEndUs)
{
    if (!mSink)
    {
        return;
    }
    feedSink(mTotal);
    // Moving the sink into a local first leaves mSink empty even if close throws.
    const std::unique_ptr<tcTimelineSink> sink = std::move(mSink);
    sink->close(aEndUs);
}

}  // namespace emu
