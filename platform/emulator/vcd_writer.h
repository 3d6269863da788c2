// emu::tcVcdWriter: writes a timeline as a value change dump (IEEE 1364) that waveform viewers open.
#pragma once

#include "emulator/timeline.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace emu
{

// The two forms of a trace. Vectors: each signal one variable of its width, as event-based viewers (GTKWave)
// show buses. Bits: only 1-bit variables, a wider signal as its bits NAME[n] (most significant first), because
// sample-based viewers (PulseView, sigrok-cli) read no vector values.
enum class teVcdForm
{
    eeVectors,
    eeBits
};

// Times are written in nanoseconds: a change at virtual time T µs lands at T * 1000 ns, and the further changes
// within the same microsecond 1 ns apart each (up to 999 ns), so that a pulse written without a wait (a reset bit
// set and cleared again) stays visible and in order. Every signal has one value at #0; afterwards a value is
// written only when it differs from the one the file shows. Times are written from the microseconds and the
// nanoseconds within them, so no arithmetic can overflow however far the virtual clock runs.
class tcVcdWriter : public tcTimelineSink
{
public:
    // Opens aPath and writes the header with every signal of aTimeline and their initial values; throws
    // std::runtime_error naming the file and the system's error when it cannot.
    tcVcdWriter(const std::string& aPath, const tcTimeline& aTimeline, teVcdForm aForm = teVcdForm::eeVectors);

    void take(const tcTimeline& aTimeline, const tsChange& aChange) override;
    void flush() override;
    // The closing timestamp is the end of the microsecond aEndUs: the virtual clock counts whole microseconds, so
    // the last values held through it.
    void close(std::int64_t aEndUs) override;

    // The identifier code of variable number aVariable: printable characters from '!' on, as many as it needs.
    static std::string identifier(std::uint32_t aVariable);

private:
    void writeValue(std::uint32_t aSignal, std::uint64_t aValue);
    void writeTime(std::int64_t aUs, int aNs);
    // Remembers the system's error of the first write that failed; throws it as a std::runtime_error.
    void check();
    void throwIfFailed() const;

    std::string mPath;
    teVcdForm mForm;
    std::ofstream mOut;
    std::vector<unsigned> mWidths;
    std::vector<std::uint32_t> mFirstVariable;  // per signal: the variable number of its first (or only) bit
    std::vector<std::uint64_t> mShown;          // per signal: the value the file shows now
    // The time of the latest change taken, and of the latest #time line written.
    std::int64_t mUs = 0;
    int mNs = 0;
    std::int64_t mWrittenUs = 0;
    int mWrittenNs = 0;
    int mError = 0;
};

}  // namespace emu
