// The emulated board's timeline: the ring and its sink, the VCD it writes read back, and the timing queries.
#include "emulator/timeline.h"
#include "emulator/timeline_queries.h"
#include "emulator/vcd_writer.h"
#include "tests/support/vcd_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using tsSeen = std::tuple<std::int64_t, std::uint32_t, std::uint64_t>;

// Sink that appends each delivered change as a time, signal and value tuple to a vector owned by
// the test; that vector must outlive the sink, and flush and close do nothing.
class tcCollectingSink : public emu::tcTimelineSink
{
public:
    explicit tcCollectingSink(std::vector<tsSeen>& aSeen)
        : mSeen(aSeen)
    {
    }
    void take(const emu::tcTimeline&, const emu::tsChange& aChange) override
    {
        mSeen.emplace_back(aChange.timeUs, aChange.signal, aChange.value);
    }
    void flush() override {}
    void close(std::int64_t) override {}

private:
    std::vector<tsSeen>& mSeen;
};

TEST(tcTimelineTest, RingKeepsTheNewestChangesAndFeedsItsSinkEachChangeOnceInOrder)
{
    emu::tcTimeline timeline(4);
    // addSignal takes a name, a width in bits and an initial value and returns the signal's index;
    // a second signal with the same name throws invalid_argument.
    const std::uint32_t line = timeline.addSignal("LINE", 1, 0);
    EXPECT_THROW(timeline.addSignal("LINE", 1, 0), std::invalid_argument);
    std::vector<tsSeen> seen;
    // Recorded before any sink is attached, yet still delivered once the sink comes, which is why
    // ten changes are expected rather than nine.
    timeline.record(0, line, 1);
    timeline.setSink(std::make_unique<tcCollectingSink>(seen));
    for (std::int64_t time = 1; time < 10; ++time)
    {
        timeline.record(time, line, static_cast<std::uint64_t>(time % 2));
    }
    ASSERT_EQ(timeline.size(), 4U);
    // Ten changes into a ring of four: the oldest six are dropped, so at(0) is the change at time
    // 6 and at(3) the one at time 9.
    EXPECT_EQ(timeline.dropped(), 6U);
    EXPECT_EQ(timeline.at(0).timeUs, 6);
    EXPECT_EQ(timeline.at(3).timeUs, 9);
    timeline.flush();
    ASSERT_EQ(seen.size(), 10U) << "the change held when the sink came, and every later one";
    for (std::size_t index = 0; index < seen.size(); ++index)
    {
        // Times 0 to 9 in order show each change reached the sink once, including those the ring
        // later overwrote.
        EXPECT_EQ(std::get<0>(seen[index]), static_cast<std::int64_t>(index));
    }
    // A second flush delivers nothing already handed to the sink.
    timeline.flush();
    EXPECT_EQ(seen.size(), 10U) << "nothing twice";
}

// A temporary file's path, removed with the object.
class tcScratchFile
{
public:
    tcScratchFile()
    {
        // mkstemp replaces the trailing XXXXXX of mPath in place and creates the file; the
        // descriptor is closed at once because only the path is used.
        const int descriptor = mkstemp(mPath);
        EXPECT_GE(descriptor, 0);
        close(descriptor);
    }
    ~tcScratchFile() { std::remove(mPath); }
    tcScratchFile(const tcScratchFile&) = delete;
    tcScratchFile& operator=(const tcScratchFile&) = delete;
    std::string path() const { return mPath; }
    std::string text() const
    {
        std::ifstream in(mPath);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    // Must be a writable array, since mkstemp edits it; the 24-character template plus its
    // terminator fits in 32.
    char mPath[32] = "/tmp/timeline_vcd_XXXXXX";
};

// The bring-up's kinds of change: a register frame written twice alike, a pulse within one microsecond, a level.
struct tsTraced
{
    // Declared first so it is constructed before the member initializers below call addSignal on
    // it.
    emu::tcTimeline timeline;
    std::uint32_t reset = timeline.addSignal("XRESET", 1, 0);
    std::uint32_t write = timeline.addSignal("FPGA_WRITE", 1, 0);
    std::uint32_t address = timeline.addSignal("FPGA_ADDRESS", 32, 0);
    // 28 bits wide with initial value 5, which the expected trace shows written at #0.
    std::uint32_t value = timeline.addSignal("DPA_RESET", 28, 5);

    tsTraced()
    {
        // recordEvent pulses the strobe signal and sets the listed signals with it; the expected
        // trace shows FPGA_WRITE going 1, the address, then FPGA_WRITE 0, each 1 ns apart.
        timeline.recordEvent(0, write, {{address, 0xFF212028}});
        timeline.recordEvent(0, write, {{address, 0xFF212028}});  // the same register again
        timeline.record(0, value, 0x0FFFFFFF);
        timeline.record(0, value, 0);  // a pulse within one microsecond
        timeline.record(300000, reset, 1);
        timeline.record(300000, reset, 1);  // no change
    }
};

TEST(tcVcdWriterTest, WhatItWritesReadsBackWithRepeatedEventsPulsesAndOneValueAtZero)
{
    tsTraced traced;
    tcScratchFile file;
    // The trace is written in nanoseconds, so a microsecond time t lands at t*1000 and several
    // changes in one microsecond are spread 1 ns apart after it, as ns 1 to 7 show for the changes
    // at 0 us.
    traced.timeline.setSink(std::make_unique<emu::tcVcdWriter>(file.path(), traced.timeline));
    traced.timeline.closeSink(300002);
    const tsVcd vcd = readVcd(file.path());
    EXPECT_EQ(vcd.timescale, "1ns");
    ASSERT_EQ(vcd.variables.size(), 4U);
    using tsRead = std::tuple<long long, std::string, unsigned long long>;
    const std::vector<tsRead> expected{
        {0, "XRESET", 0},        {0, "FPGA_WRITE", 0},
        {0, "FPGA_ADDRESS", 0},  {0, "DPA_RESET", 5},  // initial values, the only ones at #0
        {1, "FPGA_WRITE", 1},    {2, "FPGA_ADDRESS", 0xFF212028},
        {3, "FPGA_WRITE", 0},    {4, "FPGA_WRITE", 1},  // the second write shows by its strobe alone
        {5, "FPGA_WRITE", 0},    {6, "DPA_RESET", 0x0FFFFFFF},
        {7, "DPA_RESET", 0},  // 1 ns apart
        {300000000, "XRESET", 1}};
    EXPECT_EQ(vcd.changes, expected);
    // closeSink(300002) ends the trace at (300002 + 1) * 1000 = 300003000 ns, the end of that
    // microsecond.
    EXPECT_EQ(vcd.end, 300003000) << "closed at the end of the run's last microsecond";
}

TEST(tcVcdWriterTest, BitsFormHasOnlyOneBitVariablesAndTheSameChanges)
{
    tsTraced traced;
    tcScratchFile file;
    // eeBits splits every signal into one-bit variables, so 1 + 1 + 32 + 28 = 62 variables.
    traced.timeline.setSink(std::make_unique<emu::tcVcdWriter>(file.path(), traced.timeline, emu::teVcdForm::eeBits));
    traced.timeline.closeSink(300000);
    const tsVcd vcd = readVcd(file.path());
    ASSERT_EQ(vcd.variables.size(), 1U + 1U + 32U + 28U);
    for (const auto& variable : vcd.variables)
    {
        EXPECT_EQ(variable.second.second, 1U) << variable.second.first;
    }
    // Each vector's bits, assembled again, go through the same values at the same times; a bit that stays is not
    // written again.
    std::map<std::string, unsigned long long> dpa{{"DPA_RESET", 5}};
    std::vector<std::pair<long long, unsigned long long>> dpaChanges;
    std::size_t addressBits = 0;
    for (const auto& change : vcd.changes)
    {
        const std::string& name = std::get<1>(change);
        // Changes at #0 are initial values; later address bits appear only for bits that flip from
        // 0 to 1.
        if (name.rfind("FPGA_ADDRESS[", 0) == 0 && std::get<0>(change) > 0)
        {
            ++addressBits;
            EXPECT_EQ(std::get<0>(change), 2);
        }
        if (name.rfind("DPA_RESET[", 0) != 0)
        {
            continue;
        }
        // substr(10) skips the ten characters "DPA_RESET[" and stoul stops at the closing bracket,
        // giving the bit number.
        const unsigned bit = static_cast<unsigned>(std::stoul(name.substr(10)));
        unsigned long long& whole = dpa["DPA_RESET"];
        // Clears the bit in the reassembled value, then sets it to the written bit value.
        whole = (whole & ~(1ULL << bit)) | (std::get<2>(change) << bit);
        // Bit changes sharing a time form one entry holding the value once all of that time's bits
        // are applied.
        if (dpaChanges.empty() || dpaChanges.back().first != std::get<0>(change))
        {
            dpaChanges.emplace_back(std::get<0>(change), whole);
        }
        dpaChanges.back().second = whole;
    }
    // 0xFF212028 has 8 + 2 + 1 + 2 = 13 one bits, all set at 2 ns.
    EXPECT_EQ(addressBits, 13U) << "the ones of 0xFF212028";
    const std::vector<std::pair<long long, unsigned long long>> expected{{0, 5}, {6, 0x0FFFFFFF}, {7, 0}};
    EXPECT_EQ(dpaChanges, expected);
    // closeSink(300000) gives (300000 + 1) * 1000 ns.
    EXPECT_EQ(vcd.end, 300001000);
}

// The virtual clock runs to 2^62 us: its times are written exactly, digit for digit, and keep growing.
TEST(tcVcdWriterTest, TimesNearTheClockLimitAreWrittenExactly)
{
    emu::tcTimeline timeline;
    const std::uint32_t line = timeline.addSignal("LINE", 1, 0);
    // 2^62 - 2 us is 4611686018427387902 us; times 1000 it is far beyond the int64_t range, and
    // even 9300000000000000 us times 1000 exceeds INT64_MAX, so the writer must print these times
    // without overflow.
    const std::int64_t late = (std::int64_t{1} << 62) - 2;
    timeline.record(9300000000000000, line, 1);
    timeline.record(late, line, 0);
    timeline.record(late, line, 1);
    tcScratchFile file;
    timeline.setSink(std::make_unique<emu::tcVcdWriter>(file.path(), timeline));
    timeline.closeSink(late);
    const std::string text = file.text();
    // '!' is the identifier of signal 0; the two changes at the same late microsecond are 1 ns
    // apart, and the end is one microsecond past the last.
    EXPECT_NE(text.find("\n#9300000000000000000\n1!\n#4611686018427387902000\n0!\n#4611686018427387902001\n1!\n"
                        "#4611686018427387903000\n"),
              std::string::npos)
        << text;
}

// A trace that cannot be written says so with the file and the system's error, when opened and when flushed.
TEST(tcVcdWriterTest, FailedWritesAreReportedWithTheFileAndTheSystemsError)
{
    emu::tcTimeline timeline;
    timeline.addSignal("LINE", 1, 0);
    try
    {
        // Opening fails in the constructor, and the message joins the path with the strerror text.
        emu::tcVcdWriter writer("/nonexistent/x.vcd", timeline);
        ADD_FAILURE() << "opened";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "cannot write /nonexistent/x.vcd: No such file or directory");
    }
    // /dev/full opens, so the failure only shows when flush writes to it.
    timeline.setSink(std::make_unique<emu::tcVcdWriter>("/dev/full", timeline));
    try
    {
        timeline.flush();
        ADD_FAILURE() << "flushed to a full device";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "cannot write /dev/full: No space left on device");
    }
    EXPECT_THROW(timeline.closeSink(1), std::runtime_error) << "and again at its end";
    // The first closeSink discards the sink even though it throws, so the second has nothing to
    // close.
    EXPECT_NO_THROW(timeline.closeSink(1)) << "once closed, the trace is gone";
}

TEST(tcVcdWriterTest, IdentifierCodesStayPrintableAndDistinctBeyondOneCharacter)
{
    std::set<std::string> codes;
    for (std::uint32_t signal = 0; signal < 200; ++signal)
    {
        // Two hundred signals exceed the 94 printable characters from '!' to '~', so longer codes
        // are needed and must still be distinct.
        const std::string code = emu::tcVcdWriter::identifier(signal);
        for (const char character : code)
        {
            EXPECT_TRUE(character >= '!' && character <= '~') << signal;
        }
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 200U);
}

TEST(tcTimelineQueryTest, HoldsAndOrdersAreAnsweredFromTheRecordedChanges)
{
    emu::tcTimeline timeline;
    const std::uint32_t reset = timeline.addSignal("XRESET", 1, 0);
    const std::uint32_t clock = timeline.addSignal("MCLK_ENABLE", 1, 0);
    const std::uint32_t frame = timeline.addSignal("SPI_REGISTER", 11, 0);
    timeline.record(300000, reset, 1);
    timeline.record(310000, clock, 1);
    timeline.record(310010, frame, 0x3A);
    timeline.record(400000, reset, 0);
    timeline.record(400500, reset, 1);  // a second, short reset pulse

    // XRESET is held at 0 for 300000 us from the start and then for 500 us from 400000, so the
    // shortest hold is 500 us beginning at 400000.
    const emu::tsHold low = emu::shortestHold(timeline, "XRESET", 0);
    EXPECT_TRUE(low.ended);
    EXPECT_EQ(low.shortest, 500);
    EXPECT_EQ(low.at, 400000);
    // MCLK_ENABLE rises to 1 and never falls, so no hold of 1 has ended.
    EXPECT_FALSE(emu::shortestHold(timeline, "MCLK_ENABLE", 1).ended) << "the clock never stopped";
    EXPECT_THROW(emu::shortestHold(timeline, "NO_SUCH", 0), std::out_of_range);

    struct tsCase
    {
        const char* edge;
        long place;
        std::int64_t timeUs;
    };
    // firstChange returns the ring index of the first matching change and sets the time; a name
    // without "=value" matches any change, and -1 means none.
    for (const tsCase& c : {tsCase{"MCLK_ENABLE=1", 1, 310000}, tsCase{"SPI_REGISTER", 2, 310010},
                            tsCase{"XRESET=0", 3, 400000}, tsCase{"SPI_REGISTER=0x3b", -1, 0}})
    {
        std::int64_t time = 0;
        EXPECT_EQ(emu::firstChange(timeline, emu::tsEdge::parse(c.edge), time), c.place) << c.edge;
        EXPECT_EQ(time, c.timeUs) << c.edge;
    }
    // The value after '=' must be a number; "high" is refused.
    EXPECT_THROW(emu::tsEdge::parse("XRESET=high"), std::invalid_argument);
    EXPECT_EQ(emu::tsEdge::parse("XRESET=1").text(), "XRESET=1");
}

// Once the ring has overwritten a change of a signal, a query over that signal is refused: the bring-up's reset
// pulse, lost under later register frames, would otherwise read as "never ended" or "never came".
TEST(tcTimelineQueryTest, SignalThatLostChangesIsRefusedOthersAreStillAnswered)
{
    emu::tcTimeline timeline(4);
    const std::uint32_t reset = timeline.addSignal("XRESET", 1, 0);
    const std::uint32_t clock = timeline.addSignal("MCLK_ENABLE", 1, 0);
    const std::uint32_t frame = timeline.addSignal("SPI_REGISTER", 11, 0);
    timeline.addSignal("TRIGGER_IN", 1, 0);
    timeline.record(300000, reset, 1);
    timeline.record(310000, clock, 1);
    timeline.record(310010, frame, 0x3A);
    timeline.record(310020, frame, 0x3B);
    // Four changes fill the ring of four exactly, so XRESET still has all its changes.
    EXPECT_EQ(emu::wholeSignal(timeline, "XRESET"), reset) << "the ring is full, nothing lost yet";
    timeline.record(310030, frame, 0x3C);
    timeline.record(310040, frame, 0x3D);
    // The two extra frames push out the oldest changes, those of XRESET and MCLK_ENABLE, so each
    // lost one while SPI_REGISTER lost none.
    EXPECT_EQ(timeline.droppedOf(reset), 1U);
    EXPECT_EQ(timeline.droppedOf(clock), 1U);
    EXPECT_EQ(timeline.droppedOf(frame), 0U);

    std::int64_t time = 0;
    for (const char* lost : {"XRESET", "MCLK_ENABLE"})
    {
        SCOPED_TRACE(lost);
        EXPECT_THROW(emu::wholeSignal(timeline, lost), std::runtime_error);
        EXPECT_THROW(emu::shortestHold(timeline, lost, 0), std::runtime_error);
        EXPECT_THROW(emu::firstChange(timeline, emu::tsEdge::parse(std::string(lost) + "=1"), time),
                     std::runtime_error);
    }
    try
    {
        emu::wholeSignal(timeline, "XRESET");
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "XRESET lost 1 of its changes: the timeline keeps only the latest 4 changes of all "
                                   "signals");
    }
    // The 0x3A frame survives, now at ring index 0, so SPI_REGISTER is still answered.
    EXPECT_EQ(emu::firstChange(timeline, emu::tsEdge::parse("SPI_REGISTER"), time), 0) << "all its changes are held";
    EXPECT_EQ(time, 310010);
    // A signal never recorded lost nothing, so "never" is a real answer for it.
    EXPECT_EQ(emu::firstChange(timeline, emu::tsEdge::parse("TRIGGER_IN"), time), -1) << "it never changed";
    EXPECT_FALSE(emu::shortestHold(timeline, "TRIGGER_IN", 0).ended);
    // This record pushes out the 0x3A frame, so SPI_REGISTER too has now lost a change.
    timeline.record(310050, frame, 0x3E);
    EXPECT_THROW(emu::firstChange(timeline, emu::tsEdge::parse("SPI_REGISTER"), time), std::runtime_error);
}

// A value the signal cannot take never comes, so a query of it would pass vacuously: refused.
TEST(tcTimelineQueryTest, ValueWiderThanTheSignalIsRefused)
{
    emu::tcTimeline timeline;
    const std::uint32_t reset = timeline.addSignal("XRESET", 1, 0);
    timeline.addSignal("SPI_REGISTER", 11, 0);
    timeline.addSignal("FPGA_ADDRESS", 64, 0);
    timeline.record(300000, reset, 1);
    std::int64_t time = 0;
    // A 1-bit signal cannot hold 2, and 0x800 is 2^11, one past the largest 11-bit value 0x7FF.
    for (const char* wide : {"XRESET=2", "SPI_REGISTER=0x800"})
    {
        SCOPED_TRACE(wide);
        EXPECT_THROW(emu::firstChange(timeline, emu::tsEdge::parse(wide), time), std::invalid_argument);
    }
    EXPECT_THROW(emu::shortestHold(timeline, "XRESET", 2), std::invalid_argument);
    EXPECT_EQ(emu::firstChange(timeline, emu::tsEdge::parse("SPI_REGISTER=0x7FF"), time), -1) << "fits: a real never";
    // A 64-bit signal accepts all 64 bits set; the width check must not overflow at full width.
    EXPECT_EQ(emu::firstChange(timeline, emu::tsEdge::parse("FPGA_ADDRESS=0xFFFFFFFFFFFFFFFF"), time), -1);
    try
    {
        emu::firstChange(timeline, emu::tsEdge::parse("XRESET=2"), time);
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "XRESET=2: wider than the signal's 1 bit");
    }
}

}  // namespace
