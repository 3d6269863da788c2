// emu::tcVcdWriter: header, initial values under $dumpvars, then one #time line before each group of changes.
#include "emulator/vcd_writer.h"

#include <stdexcept>

namespace emu
{
namespace
{
constexpr char kFirstCode = '!';
constexpr int kCodes = '~' - '!' + 1;
}  // namespace

std::string tcVcdWriter::identifier(std::uint32_t aSignal)
{
    std::string code;
    do
    {
        code += static_cast<char>(kFirstCode + static_cast<int>(aSignal % kCodes));
        aSignal /= kCodes;
    } while (aSignal != 0);
    return code;
}

tcVcdWriter::tcVcdWriter(const std::string& aPath, const tcTimeline& aTimeline)
    : mOut(aPath)
{
    if (!mOut)
    {
        throw std::runtime_error("cannot write " + aPath);
    }
    mOut << "$version camsim emulated board $end\n$timescale 1ns $end\n$scope module board $end\n";
    const std::vector<tsSignal>& signals = aTimeline.signals();
    for (std::uint32_t number = 0; number < signals.size(); ++number)
    {
        const tsSignal& signal = signals[number];
        mOut << "$var wire " << signal.width << ' ' << identifier(number) << ' ' << signal.name << " $end\n";
    }
    mOut << "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (std::uint32_t number = 0; number < signals.size(); ++number)
    {
        writeValue(signals[number], number, signals[number].initial);
    }
    mOut << "$end\n";
    mLastNs = 0;
}

void tcVcdWriter::writeValue(const tsSignal& aSignal, std::uint32_t aNumber, std::uint64_t aValue)
{
    if (aSignal.width == 1)
    {
        mOut << ((aValue & 1U) != 0 ? '1' : '0') << identifier(aNumber) << '\n';
        return;
    }
    mOut << 'b';
    unsigned bit = aSignal.width;
    while (bit > 1 && ((aValue >> (bit - 1)) & 1U) == 0)
    {
        --bit;
    }
    while (bit > 0)
    {
        --bit;
        mOut << (((aValue >> bit) & 1U) != 0 ? '1' : '0');
    }
    mOut << ' ' << identifier(aNumber) << '\n';
}

void tcVcdWriter::take(const tcTimeline& aTimeline, const tsChange& aChange)
{
    std::int64_t ns = aChange.timeUs * 1000;
    if (aChange.timeUs == mLastUs && ns <= mLastNs)
    {
        // Held below the next microsecond so that times only grow.
        ns = mLastNs + 1 < ns + 1000 ? mLastNs + 1 : mLastNs;
    }
    if (ns < mLastNs)
    {
        ns = mLastNs;
    }
    if (ns != mLastNs)
    {
        mOut << '#' << ns << '\n';
    }
    mLastUs = aChange.timeUs;
    mLastNs = ns;
    writeValue(aTimeline.signals().at(aChange.signal), aChange.signal, aChange.value);
}

void tcVcdWriter::flush() { mOut.flush(); }

}  // namespace emu
