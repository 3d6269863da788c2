// emu::tcVcdWriter: writes a timeline as a value change dump (IEEE 1364) that waveform viewers open.
#pragma once

#include "emulator/timeline.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace emu
{

// Times are written in nanoseconds: a change at virtual time T µs lands at T * 1000 ns, and the further changes
// within the same microsecond 1 ns apart each, so that a pulse written without a wait (a reset bit set and
// cleared again) stays visible and in order.
class tcVcdWriter : public tcTimelineSink
{
public:
    // Opens aPath and writes the header with every signal of aTimeline; throws std::runtime_error when it cannot.
    tcVcdWriter(const std::string& aPath, const tcTimeline& aTimeline);

    void take(const tcTimeline& aTimeline, const tsChange& aChange) override;
    void flush() override;

    // The identifier code of signal number aSignal: printable characters from '!' on, as many as it needs.
    static std::string identifier(std::uint32_t aSignal);

private:
    void writeValue(const tsSignal& aSignal, std::uint32_t aNumber, std::uint64_t aValue);

    std::ofstream mOut;
    std::int64_t mLastUs = -1;
    std::int64_t mLastNs = -1;
};

}  // namespace emu
