// Tests of the timing-generator driver's register traffic on an emulated core: construction, RAM reads and writes,
// the jump table, control and strobe, and the RAM dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/seqforge/timing_generator_fixture.h"

namespace
{

using namespace timing_test;

TEST_F(TimingGeneratorTest, ConstructionAndDestructionResetTheCoreAndUnmapLast)
{
    {
        tcTimingGenerator generator(core.openWindow());
        EXPECT_EQ(generator.GetRamSize(), kRamWords);
        EXPECT_TRUE(generator.IsUsable());
    }
    // The order matters: reset and the RAM-size read happen while the driver is built, a second
    // reset when it is destroyed, and the unmap is the last access.
    const std::vector<Access> expected = {
        {W, reg::kReset, 0}, {R, reg::kRamSize, kRamWords}, {W, reg::kReset, 0}, {tsBusAccess::eeUnmap, 0, 0}};
    EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
}

// Over an unusable window, every call returns its failure value and reaches no register. That
// value is -1, or 0 for GetRamSize and WriteControl. The file load fails the same way, and nothing
// is printed.
TEST_F(TimingGeneratorTest, UnusableDriverTouchesNoRegisterAndFailsEveryOperation)
{
    writeRecord(twentyWordRecord());
    tsOutput output;
    {
        tcTimingGenerator generator(core.openUnusableWindow());
        EXPECT_FALSE(generator.IsUsable());
        EXPECT_EQ(generator.GetRamSize(), 0u);
        std::uint32_t words[4] = {};
        output = Capture(
            [&]
            {
                EXPECT_EQ(generator.ReadMicroCode(0, 0, words), -1);
                EXPECT_EQ(generator.WriteMicroCode(0, 0, words, true, false), -1);
                generator.ClearAndTrap(0x55, true);
                generator.SetJumpAddress(1, 3);
                generator.PulseStrobe();
                EXPECT_EQ(generator.WriteControl(9), 0);
                EXPECT_EQ(generator.DumpMicroCode(true), -1);
                EXPECT_EQ(generator.LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()), -1);
            });
    }
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "");
}

// One ReadMicroCode request against a RAM of kRamWords words, and the result expected.
struct tsReadCase
{
    std::uint32_t start;
    std::uint32_t count;
    int result;  // -1: refused with a message naming start and count
};

class ReadMicroCodeTest : public TimingGeneratorTest, public testing::WithParamInterface<tsReadCase>
{
};

TEST_P(ReadMicroCodeTest, ReadsInsideTheRamAndRefusesBeyondIt)
{
    const tsReadCase& c = GetParam();
    // Each RAM word holds 0x1000 plus its address, so a value read back shows which address it
    // came from.
    for (std::uint32_t i = 0; i < kRamWords; ++i)
    {
        core.ram()[i] = 0x1000 + i;
    }
    // Four words cover the largest count among the cases. The 0xDEADBEEF fill shows that a refused
    // read leaves the buffer untouched.
    std::vector<std::uint32_t> buffer(4, 0xDEADBEEF);
    int result = 0;
    const tsOutput output = Capture([&] { result = driver().ReadMicroCode(c.start, c.count, buffer.data()); });
    EXPECT_EQ(result, c.result);
    if (c.result == 0)
    {
        EXPECT_EQ(output.err, "");
        // An accepted read sets the address once, then reads the data register count times. The
        // consecutive values show the address advancing after each read.
        std::vector<Access> expected = {{W, reg::kRamAddress, c.start}};
        for (std::uint32_t i = 0; i < c.count; ++i)
        {
            expected.push_back({R, reg::kRamData, 0x1000 + c.start + i});
            EXPECT_EQ(buffer[i], 0x1000 + c.start + i);
        }
        EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
    }
    else
    {
        EXPECT_EQ(output.err, "ReadMicroCode data exceeds RAM size (start = " + std::to_string(c.start) +
                                  ", len = " + std::to_string(c.count) + ")\n");
        EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
        EXPECT_EQ(buffer[0], 0xDEADBEEF);
    }
}

// Start kRamWords - 4 with count 4 ends exactly at the last word and is accepted. Start kRamWords
// - 2 with count 4 overruns by two words and is refused.
INSTANTIATE_TEST_SUITE_P(Bounds, ReadMicroCodeTest,
                         testing::Values(tsReadCase{0, 4, 0}, tsReadCase{kRamWords - 4, 4, 0},
                                         tsReadCase{kRamWords - 2, 4, -1}, tsReadCase{kRamWords, 1, -1},
                                         // start + count wraps in 32 bits; the check must not.
                                         tsReadCase{0xFFFFFFFF, 2, -1}));

TEST_F(TimingGeneratorTest, WriteMicroCodeWritesOneAddressThenTheWords)
{
    const std::vector<std::uint32_t> words = {0x11, 0x22, 0x33};
    EXPECT_EQ(driver().WriteMicroCode(10, 3, words.data(), false, false), 0);
    // One address write, then one data write per word. The values in ram[10] and ram[12] show the
    // core advancing the address after each write.
    EXPECT_EQ(core.accesses(), Concat({{W, reg::kRamAddress, 10}}, DataWrites(words))) << Describe(core.accesses());
    EXPECT_EQ(core.ram()[10], 0x11u);
    EXPECT_EQ(core.ram()[12], 0x33u);
    core.clearAccesses();

    // With the clear flag set and a start above 0, the RAM is trapped first. The three words still
    // land at the RAM's last three addresses.
    EXPECT_EQ(driver().WriteMicroCode(kRamWords - 3, 3, words.data(), true, false), 0);  // the RAM's last words
    EXPECT_EQ(core.ram()[kRamWords - 1], 0x33u);
    core.clearAccesses();

    EXPECT_EQ(driver().WriteMicroCode(0, 3, words.data(), true, false), 0);  // start 0: no clearing
    EXPECT_EQ(core.accesses(), Concat({{W, reg::kRamAddress, 0}}, DataWrites(words))) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, WriteMicroCodeBeyondTheRamFailsSilently)
{
    const std::vector<std::uint32_t> words = {1, 2, 3};
    int result = 0;
    // Both flags are set, yet the overrun reaches no register, so the bound check runs before any
    // clearing. Unlike a refused read, this refusal prints nothing.
    const tsOutput output =
        Capture([&] { result = driver().WriteMicroCode(kRamWords - 2, 3, words.data(), true, true); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.err, "");
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, ClearAndTrapClearsTheJumpTableAndFillsTheRamWithJumpToZero)
{
    for (const bool alternate : {false, true})
    {
        SCOPED_TRACE(alternate);
        core.clearAccesses();
        driver().ClearAndTrap(0x1234, alternate);
        // The trap word is the given value, plus 0x04000000 when the alternate flag is set. The
        // jump-table clears write each position shifted left by twelve, with no address and
        // without the 0x8000 bit that SetJumpAddress adds.
        const std::uint32_t trap = alternate ? 0x04001234u : 0x00001234u;
        // Each of the four positions cleared twice, then the RAM filled from address 0.
        std::vector<Access> expected = {
            {W, reg::kJumpTable, 0x0000}, {W, reg::kJumpTable, 0x1000}, {W, reg::kJumpTable, 0x2000},
            {W, reg::kJumpTable, 0x3000}, {W, reg::kJumpTable, 0x0000}, {W, reg::kJumpTable, 0x1000},
            {W, reg::kJumpTable, 0x2000}, {W, reg::kJumpTable, 0x3000}, {W, reg::kRamAddress, 0}};
        // After the jump-table writes come one address write to 0 and kRamWords data writes,
        // putting the trap word in every RAM word.
        expected = Concat(expected, DataWrites(std::vector<std::uint32_t>(kRamWords, trap)));
        EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
        EXPECT_EQ(core.ram(), std::vector<std::uint32_t>(kRamWords, trap));
    }
}

TEST_F(TimingGeneratorTest, WriteMicroCodeWithClearFlagTrapsWithTheAlternateFlagFirst)
{
    const std::vector<std::uint32_t> words = {0x77};
    // Start 5 with both flags set. The whole RAM is trapped from address 0 with the alternate word
    // 0x04000000. Then the address is set to 5 and the one word written, giving kRamWords + 1 data
    // writes and address writes of 0 and then 5.
    driver().WriteMicroCode(5, 1, words.data(), true, true);
    const std::vector<std::uint32_t> table = core.writesTo(reg::kJumpTable);
    EXPECT_EQ(table.size(), 8u);
    const std::vector<std::uint32_t> data = core.writesTo(reg::kRamData);
    ASSERT_EQ(data.size(), kRamWords + 1);
    EXPECT_EQ(data.front(), 0x04000000u);
    EXPECT_EQ(core.writesTo(reg::kRamAddress), (std::vector<std::uint32_t>{0, 5}));
    EXPECT_EQ(core.ram()[5], 0x77u);
    // ram[4] keeps the trap word, so the write after the trap replaced only address 5.
    EXPECT_EQ(core.ram()[4], 0x04000000u);
}

// One SetJumpAddress request and the jump-table writes it should produce.
struct tsJumpCase
{
    std::uint32_t position;
    std::uint32_t address;
    std::vector<std::uint32_t> written;  // none: the position is refused with a message naming it
};

class SetJumpAddressTest : public TimingGeneratorTest, public testing::WithParamInterface<tsJumpCase>
{
};

TEST_P(SetJumpAddressTest, WritesOneEntryForPositionsZeroAndOne)
{
    const tsJumpCase& c = GetParam();
    const tsOutput output = Capture([&] { driver().SetJumpAddress(c.position, c.address); });
    EXPECT_EQ(core.writesTo(reg::kJumpTable), c.written);
    // The access count equals the number of jump-table writes, so a refused position touches no
    // register at all.
    EXPECT_EQ(core.accesses().size(), c.written.size());
    EXPECT_EQ(output.err, c.written.empty() ? "Requested Table Position outside of addressable size - " +
                                                  std::to_string(c.position) + "\n"
                                            : "");
}

// Each written value is 0x8000, plus the position shifted left by twelve, plus the address's low
// ten bits. Position 1 with 0x155 gives 0x8000 + 0x1000 + 0x155 = 0x9155. Positions from 2 upward
// are refused.
INSTANTIATE_TEST_SUITE_P(Positions, SetJumpAddressTest,
                         testing::Values(tsJumpCase{1, 0x155, {0x9155}}, tsJumpCase{0, 0x3FF, {0x83FF}},
                                         tsJumpCase{1, 0x1555, {0x9155}},  // only the low ten bits are an address
                                         tsJumpCase{2, 0x155, {}}, tsJumpCase{0xFFFFFFFF, 0, {}}));

TEST_F(TimingGeneratorTest, ControlAndStrobeRegisters)
{
    EXPECT_EQ(driver().WriteControl(0xCAFE), 0);
    driver().PulseStrobe();
    // WriteControl writes its value once. PulseStrobe writes 1, waits, then writes 0.
    const std::vector<Access> expected = {
        {W, reg::kControl, 0xCAFE}, {W, reg::kStrobe, 1}, {tsBusAccess::eeWait, 0, 1}, {W, reg::kStrobe, 0}};
    EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, DumpReadsTheWholeRamOnceAndStopsAtAnIllegalOpcode)
{
    const std::vector<std::uint32_t> program = RepeatProgram(3);
    std::copy(program.begin(), program.end(), core.ram().begin());
    // Words 0 to 2 list as a program, and word 3 holds kEmptyProgramWord, which the dump reports
    // as an illegal opcode.
    core.ram()[3] = kEmptyProgramWord;
    int result = -2;
    const tsOutput output = Capture([&] { result = driver().DumpMicroCode(true); });
    // Meeting the illegal word gives 0, yet the whole RAM is still read: one address write, then
    // kRamWords data reads. Only the listing stops at word 3.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(output.err, RepeatListing(3) + IllegalOpcodeLine(3, kEmptyProgramWord));
    EXPECT_EQ(core.accesses().size(), 1u + kRamWords);
    EXPECT_EQ(core.accesses().front(), (Access{W, reg::kRamAddress, 0}));
    EXPECT_EQ(core.count(R, reg::kRamData), kRamWords);
}

TEST_F(TimingGeneratorTest, DumpOfValidRamReturnsOne)
{
    const std::vector<std::uint32_t> program = RepeatProgram(kRamWords);
    core.ram() = program;
    int result = -2;
    const tsOutput output = Capture([&] { result = driver().DumpMicroCode(true); });
    // A dump that meets no illegal word returns 1 and lists every word.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(output.err, RepeatListing(kRamWords));
}

// The RAM-size register decides how much the dump reads: nothing for 0, a refusal for what no core holds.
struct tsRamSizeCase
{
    std::uint32_t reported;
    int result;  // -1: refused with a message naming the size
};

class DumpRamSizeTest : public TimingGeneratorTest, public testing::WithParamInterface<tsRamSizeCase>
{
protected:
    // The emulated RAM gets kLargestRamWords words only for the case that reads that many. The
    // other cases read nothing, so a RAM of 0 words serves them.
    DumpRamSizeTest()
        : TimingGeneratorTest(GetParam().reported == reg::kLargestRamWords ? reg::kLargestRamWords : 0)
    {
    }
};

TEST_P(DumpRamSizeTest, ReadsOnlyWhatACoreCanHold)
{
    const tsRamSizeCase& c = GetParam();
    // reportRamSize changes only what the size register returns, so the dump can be handed sizes
    // that no fixture RAM holds.
    core.reportRamSize(c.reported);
    int result = -2;
    const tsOutput output = Capture([&] { result = driver().DumpMicroCode(false); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output.err, c.result == -1
                              ? "DumpMicroCode RAM size " + std::to_string(c.reported) + " exceeds the " +
                                    std::to_string(reg::kLargestRamWords) + " words a timing-generator core holds\n"
                              : "");
    // Only an accepted, nonzero size is read: one address write, then one data read per word. A
    // size of 0 is accepted with no access at all.
    const bool read = c.result == 1 && c.reported > 0;
    EXPECT_EQ(core.count(W, reg::kRamAddress), read ? 1u : 0u);
    EXPECT_EQ(core.count(R, reg::kRamData), read ? c.reported : 0u);
    EXPECT_EQ(core.accesses().size(), core.count(W, reg::kRamAddress) + core.count(R, reg::kRamData));
}

// Sizes from 0 up to kLargestRamWords are read. One word more, or 0xFFFFFFFF, is refused before
// any access.
INSTANTIATE_TEST_SUITE_P(Sizes, DumpRamSizeTest,
                         testing::Values(tsRamSizeCase{0, 1}, tsRamSizeCase{reg::kLargestRamWords, 1},
                                         tsRamSizeCase{reg::kLargestRamWords + 1, -1}, tsRamSizeCase{0xFFFFFFFF, -1}));

}  // namespace
