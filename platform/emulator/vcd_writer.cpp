// emu::tcVcdWriter: header, initial values under $dumpvars, then a #time line before each group of changes.
#include "emulator/vcd_writer.h"

#include <cerrno>
#include <locale>
#include <stdexcept>
#include <system_error>

namespace emu
{
namespace
{
constexpr char kFirstCode = '!';
constexpr int kCodes = '~' - '!' + 1;
constexpr int kLastNsInUs = 999;
}  // namespace

std::string tcVcdWriter::identifier(std::uint32_t aVariable)
{
    std::string code;
    do
    {
        code += static_cast<char>(kFirstCode + static_cast<int>(aVariable % kCodes));
        aVariable /= kCodes;
    } while (aVariable != 0);
    return code;
}

tcVcdWriter::tcVcdWriter(const std::string& aPath, const tcTimeline& aTimeline, teVcdForm aForm)
    : mPath(aPath),
      mForm(aForm),
      mOut(aPath)
{
    // Checks before any header is written: if the file could not be opened, the stream is already
    // failed, so its error is recorded and thrown here.
    check();
    throwIfFailed();
    mOut.imbue(std::locale::classic());  // times and widths in plain digits, whatever the process's locale
    mOut << "$version camsim emulated board $end\n$timescale 1ns $end\n$scope module board $end\n";
    // Variable numbers run on across signals: a signal written as one variable takes one number,
    // and a signal split into bits takes one number per bit.
    std::uint32_t variable = 0;
    for (const tsSignal& signal : aTimeline.signals())
    {
        mWidths.push_back(signal.width);
        mFirstVariable.push_back(variable);
        mShown.push_back(signal.initial);
        if (mForm == teVcdForm::eeVectors || signal.width == 1)
        {
            // A 1-bit signal is always a single variable, in either form.
            mOut << "$var wire " << signal.width << ' ' << identifier(variable++) << ' ' << signal.name << " $end\n";
            continue;
        }
        // Bits are declared most significant first, so their numbers rise from the top bit down,
        // the same order writeValue walks. For example, width 3 starting at 5 gives [2] as 5, [1]
        // as 6 and [0] as 7.
        for (unsigned bit = signal.width; bit > 0; --bit)
        {
            mOut << "$var wire 1 " << identifier(variable++) << ' ' << signal.name << '[' << bit - 1 << "] $end\n";
        }
    }
    mOut << "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (std::uint32_t signal = 0; signal < mShown.size(); ++signal)
    {
        // Every bit differs from its complement: the whole initial value is written.
        const std::uint64_t initial = mShown[signal];
        mShown[signal] = ~initial;
        writeValue(signal, initial);
    }
    mOut << "$end\n";
    // Errors after the header's first check are only recorded here; flush or close throws them.
    check();
}

void tcVcdWriter::writeValue(std::uint32_t aSignal, std::uint64_t aValue)
{
    const unsigned width = mWidths[aSignal];
    const std::uint64_t before = mShown[aSignal];
    // mShown is updated before anything is written. The bits form writes only the bits that differ
    // from the previous value, while the vector form writes the whole value every time.
    mShown[aSignal] = aValue;
    auto bitOf = [](std::uint64_t aWord, unsigned aBit) { return ((aWord >> aBit) & 1U) != 0 ? '1' : '0'; };
    if (width == 1 || mForm == teVcdForm::eeBits)
    {
        std::uint32_t variable = mFirstVariable[aSignal];
        for (unsigned bit = width; bit > 0; --bit, ++variable)
        {
            if (bitOf(aValue, bit - 1) != bitOf(before, bit - 1))
            {
                mOut << bitOf(aValue, bit - 1) << identifier(variable) << '\n';
            }
        }
        return;
    }
    mOut << 'b';
    unsigned bit = width;
    // Leading zeros are dropped but one digit is always kept: width 8 with value 5 writes "b101",
    // and value 0 writes "b0".
    while (bit > 1 && bitOf(aValue, bit - 1) == '0')
    {
        --bit;
    }
    while (bit > 0)
    {
        --bit;
        mOut << bitOf(aValue, bit);
    }
    mOut << ' ' << identifier(mFirstVariable[aSignal]) << '\n';
}

void tcVcdWriter::writeTime(std::int64_t aUs, int aNs)
{
    // Skips repeating a time. The initial 0/0 matches the "#0" the constructor wrote, so a change
    // at 0 µs 0 ns adds no second "#0".
    if (aUs == mWrittenUs && aNs == mWrittenNs)
    {
        return;
    }
    mOut << '#';
    // The time in ns is aUs followed by aNs as three digits, with no multiplication: 12 µs 7 ns
    // writes "#12007". Below one microsecond aNs is written alone, so 5 ns writes "#5" rather than
    // with leading zeros.
    if (aUs != 0)
    {
        const char digits[] = {static_cast<char>('0' + aNs / 100), static_cast<char>('0' + aNs / 10 % 10),
                               static_cast<char>('0' + aNs % 10), '\0'};
        mOut << aUs << digits;
    }
    else
    {
        mOut << aNs;
    }
    mOut << '\n';
    mWrittenUs = aUs;
    mWrittenNs = aNs;
}

void tcVcdWriter::take(const tcTimeline& /*aTimeline*/, const tsChange& aChange)
{
    // Width 64 is handled apart because shifting by 64 is undefined; width 8 gives a mask of 0xFF.
    // at() throws std::out_of_range for an unknown signal number.
    const std::uint64_t mask =
        mWidths.at(aChange.signal) == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << mWidths[aChange.signal]) - 1;
    if (((aChange.value ^ mShown[aChange.signal]) & mask) == 0)
    {
        return;  // the file shows this value already
    }
    // A later microsecond restarts at 0 ns. A change at the same or an earlier microsecond goes 1
    // ns after the previous one, so times never go backwards. From 999 ns on, further changes
    // share 999.
    if (aChange.timeUs > mUs)
    {
        mUs = aChange.timeUs;
        mNs = 0;
    }
    else if (mNs < kLastNsInUs)
    {
        // After the initial values at #0 and the changes before it in the same microsecond.
        ++mNs;
    }
    writeTime(mUs, mNs);
    // Masking keeps mShown within the signal's width, which the comparison above relies on.
    writeValue(aChange.signal, aChange.value & mask);
    // A failed write is recorded but not thrown here; flush or close throws it.
    check();
}

void tcVcdWriter::flush()
{
    mOut.flush();
    check();
    throwIfFailed();
}

void tcVcdWriter::close(std::int64_t aEndUs)
{
    // The closing time is one microsecond past the later of aEndUs and the last change: aEndUs 10
    // writes "#11000".
    writeTime((aEndUs < mUs ? mUs : aEndUs) + 1, 0);
    mOut.close();
    check();
    throwIfFailed();
}

void tcVcdWriter::check()
{
    if (!mOut && mError == 0)
    {
        // The stream need not set errno, so EIO stands in when it is 0. Only the first error is
        // kept.
        mError = errno != 0 ? errno : EIO;
    }
}

void tcVcdWriter::throwIfFailed() const
{
    if (mError != 0)
    {
        throw std::runtime_error("cannot write " + mPath + ": " + std::generic_category().message(mError));
    }
}

}  // namespace emu
