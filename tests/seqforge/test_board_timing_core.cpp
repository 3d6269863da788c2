// seqforge's driver and commands against the emulated board's timing-generator core, through /dev/mem and the seam
// as on the board: the program lands in the core's RAM, reads back from it, and the board records no violation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "seqforge/core_commands.h"
#include "seqforge/timing_generator.h"
#include "tests/platform/board_fixture.h"
#include "tests/seqforge/timing_generator_fixture.h"

namespace
{

using namespace timing_test;

// Where the emulated board puts the core, and the RAM it has there.
constexpr std::uint32_t kBoardCore = static_cast<std::uint32_t>(emu::tcTimingCoreModel::kBase);
constexpr std::uint32_t kBoardRamWords = 1024;

class tcBoardTimingCoreTest : public tcBoardTest
{
protected:
    void writeTwentyWords()
    {
        tsDefaultRecord record;
        record.program = RepeatProgram(kRecordWords);
        record.programLength = kRecordWords;
        record.addresses = kRecordAddresses;
        record.name = "twenty";
        WriteBytes(recordPath, EncodeDefaultRecord(record));
    }
    // Writes of the host to the core's registers since the start, each its own event on the timeline.
    std::vector<std::uint64_t> coreWriteAddresses()
    {
        std::vector<std::uint64_t> addresses;
        for (const auto& change : mBoard.timeline().history("FPGA_ADDRESS"))
        {
            addresses.push_back(change.second);
        }
        return addresses;
    }
    const emu::tcTimingCoreModel& core() { return mBoard.timingCore(); }

    output_test::tcScratchDir scratch;
    const std::string recordPath = scratch.path("record.ctf");
};

TEST_F(tcBoardTimingCoreTest, LoadedProgramIsInTheRamAndVerifiesAndDumpsFromIt)
{
    writeTwentyWords();
    int status = -2;
    const tsOutput load =
        Capture([&] { status = RunLoadCommand(kBoardCore, recordPath.c_str(), DefaultDataFields()); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(load.out, RecordAddressNames());
    EXPECT_EQ(load.err, RepeatListing(kRecordWords));
    const std::vector<std::uint32_t> program = RepeatProgram(kRecordWords);
    EXPECT_EQ(std::vector<std::uint32_t>(core().ram().begin(), core().ram().begin() + kRecordWords), program);
    EXPECT_EQ(core().ram()[kRecordWords], 0U) << "nothing past the program";

    const tsOutput verify =
        Capture([&] { status = RunVerifyCommand(kBoardCore, recordPath.c_str(), DefaultDataFields()); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(verify.out, "20 words verified\n");

    const tsOutput dump = Capture([&] { status = RunDecodeCommand(kBoardCore); });
    EXPECT_EQ(status, 0);
    // The whole RAM: the program, then the power-on words (JUMP 0), each its own line.
    EXPECT_EQ(dump.err.compare(0, load.err.size(), load.err), 0) << dump.err.substr(0, 400);
    EXPECT_EQ(std::count(dump.err.begin(), dump.err.end(), '\n'), static_cast<long>(kBoardRamWords));
}

TEST_F(tcBoardTimingCoreTest, VerifyReadsTheRamBackAndNamesAWordThatDiffers)
{
    writeTwentyWords();
    Capture([&] { RunLoadCommand(kBoardCore, recordPath.c_str(), DefaultDataFields()); });
    std::vector<std::uint8_t> bytes = EncodeDefaultRecord(
        []
        {
            tsDefaultRecord record;
            record.program = RepeatProgram(kRecordWords);
            record.program[5] ^= 0x8000;
            record.programLength = kRecordWords;
            return record;
        }());
    WriteBytes(recordPath, bytes);
    int status = -2;
    const tsOutput verify =
        Capture([&] { status = RunVerifyCommand(kBoardCore, recordPath.c_str(), DefaultDataFields()); });
    EXPECT_EQ(status, 1);
    char expected[80];
    std::snprintf(expected, sizeof expected, "Addr 0x0005 : expected 0x%08X : found 0x%08X\n1 of 20 words differ\n",
                  static_cast<unsigned>(RepeatProgram(kRecordWords)[5] ^ 0x8000),
                  static_cast<unsigned>(RepeatProgram(kRecordWords)[5]));
    EXPECT_EQ(verify.out, expected);
}

TEST_F(tcBoardTimingCoreTest, EveryRegisterWriteOfALoadIsOnTheTimeline)
{
    writeTwentyWords();
    Capture([&] { RunLoadCommand(kBoardCore, recordPath.c_str(), DefaultDataFields()); });
    // The reset register on creation, the RAM address, twenty data words, the reset register on destruction.
    std::vector<std::uint64_t> expected{kBoardCore + reg::OffsetOf(reg::kReset),
                                        kBoardCore + reg::OffsetOf(reg::kRamAddress)};
    expected.insert(expected.end(), kRecordWords, kBoardCore + reg::OffsetOf(reg::kRamData));
    expected.push_back(kBoardCore + reg::OffsetOf(reg::kReset));
    EXPECT_EQ(coreWriteAddresses(), expected);
    std::vector<std::uint64_t> values;
    for (const auto& change : mBoard.timeline().history("FPGA_VALUE"))
    {
        values.push_back(change.second);
    }
    std::vector<std::uint64_t> expectedValues{0, 0};
    for (std::uint32_t word : RepeatProgram(kRecordWords))
    {
        expectedValues.push_back(word);
    }
    expectedValues.push_back(0);
    EXPECT_EQ(values, expectedValues);
}

TEST_F(tcBoardTimingCoreTest, JumpTableStrobeAndControlReachTheCore)
{
    tcTimingGenerator generator(kBoardCore);
    ASSERT_TRUE(generator.IsUsable());
    EXPECT_EQ(generator.GetRamSize(), kBoardRamWords);
    generator.SetJumpAddress(1, 0x155);
    EXPECT_EQ(core().jumpEntry(1), 0x9155U);
    EXPECT_EQ(generator.GetRamSize(), kBoardRamWords) << "the table's writes leave the size readable";
    generator.WriteControl(0x5A);
    EXPECT_EQ(core().control(), 0x5AU);
    const std::int64_t start = mBoard.nowUs();
    generator.PulseStrobe();
    EXPECT_EQ(core().strobes(), 1U);
    const auto strobe = mBoard.timeline().history("TIMING_STROBE");
    const std::vector<std::pair<std::int64_t, std::uint64_t>> pulse{{start, 1}, {start + 1, 0}};
    EXPECT_EQ(strobe, pulse);
}

TEST_F(tcBoardTimingCoreTest, ClearAndTrapClearsTheTableAndFillsTheRamWithJumpZero)
{
    tcTimingGenerator generator(kBoardCore);
    generator.SetJumpAddress(0, 0x3FF);
    generator.ClearAndTrap(0x1234, true);
    for (std::uint32_t position = 0; position < 4; ++position)
    {
        EXPECT_EQ(core().jumpEntry(position), position << 12) << "position " << position;
    }
    // JUMP 0 with the alternate flag (bit 26) and the payload in bits 15 to 0, in every word.
    EXPECT_EQ(core().ram(), std::vector<std::uint32_t>(kBoardRamWords, 0x04001234U));
}

}  // namespace
