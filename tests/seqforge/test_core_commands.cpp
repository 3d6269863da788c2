// Tests of the load, decode and verify commands, which build their driver on an address: here the address opens
// the emulated core.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "seqforge/core_commands.h"
#include "tests/seqforge/timing_generator_fixture.h"

namespace
{

using namespace timing_test;

// Differing words a verification lists one by one before it only counts them.
constexpr std::uint32_t kListedDifferences = 16;
// What a corrupted word differs in.
constexpr std::uint32_t kCorruption = 0x8000;

// Fixture that swaps the timing generator's static core opener for one that records each requested
// address and, as usable says, hands back a usable or an unusable window onto the base fixture's
// emulated core.
class CoreCommandTest : public TimingGeneratorTest
{
protected:
    void SetUp() override
    {
        // The opener in place is kept so TearDown can put it back; the replacement captures this,
        // so leaving it installed would let later tests call into a destroyed fixture.
        mSavedOpener = tcTimingGenerator::sOpenCoreWindow;
        tcTimingGenerator::sOpenCoreWindow = [this](std::uint32_t aAddress)
        {
            openedAddresses.push_back(aAddress);
            // Read at each open, so a test sets usable before it runs a command.
            return usable ? core.openWindow() : core.openUnusableWindow();
        };
    }
    void TearDown() override
    {
        // Restored before the base fixture's teardown, undoing SetUp in reverse order.
        tcTimingGenerator::sOpenCoreWindow = mSavedOpener;
        TimingGeneratorTest::TearDown();
    }

    bool usable = true;
    // One entry per window opened, in order, so a test can check that a command opened exactly one
    // window at kCoreAddress.
    std::vector<std::uint32_t> openedAddresses;

private:
    std::function<std::unique_ptr<tcTimingCoreWindow>(std::uint32_t)> mSavedOpener;
};

TEST_F(CoreCommandTest, LoadCommandLoadsPrintsAndReleasesTheCore)
{
    writeRecord(twentyWordRecord());
    int status = -2;
    const tsOutput output =
        Capture([&] { status = RunLoadCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(openedAddresses, std::vector<std::uint32_t>{kCoreAddress});
    EXPECT_EQ(output.out, RecordAddressNames());
    EXPECT_EQ(output.err, RepeatListing(kRecordWords));
    // Expected bus traffic: a reset, the RAM size read, the RAM address set to 0, one data write
    // per program word, then the closing reset and the unmap as the driver releases the core.
    const std::vector<Access> expected =
        Concat(Concat({{W, reg::kReset, 0}, {R, reg::kRamSize, kRamWords}, {W, reg::kRamAddress, 0}},
                      DataWrites(RepeatProgram(kRecordWords))),
               {{W, reg::kReset, 0}, {tsBusAccess::eeUnmap, 0, 0}});
    EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
}

TEST_F(CoreCommandTest, LoadCommandEndsWithTheLoadersFailure)
{
    // A hundred zero bytes are no loadable record, so the command returns the loader's -1 before
    // any RAM data write.
    WriteBytes(recordPath.c_str(), std::vector<std::uint8_t>(100));
    int status = 0;
    Capture([&] { status = RunLoadCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(core.count(W, reg::kRamData), 0u);
}

TEST_F(CoreCommandTest, DecodeCommandDumpsTheRamAndIgnoresTheDecodersVerdict)
{
    // Word 1 holds the empty program word, which the decoder reports as an illegal opcode; the
    // status still stays 0, so that verdict does not reach the command's result.
    core.ram()[1] = kEmptyProgramWord;
    int status = -2;
    const tsOutput output = Capture([&] { status = RunDecodeCommand(kCoreAddress); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.err, "MicroCode : Addr 0x0000 : Pyld 0x0000 : JUMP 0x0000, ALT ADDR 0\n" +
                              IllegalOpcodeLine(1, kEmptyProgramWord));
    // The whole RAM is read in one pass: one address write, then kRamWords data reads.
    EXPECT_EQ(core.count(W, reg::kRamAddress), 1u);
    EXPECT_EQ(core.count(R, reg::kRamData), kRamWords);
}

TEST_F(CoreCommandTest, DecodeCommandFailsWhenTheRamCannotBeRead)
{
    // A RAM size of 0xFFFFFFFF makes the dump fail before a single data word is read.
    core.reportRamSize(0xFFFFFFFF);
    int status = 0;
    Capture([&] { status = RunDecodeCommand(kCoreAddress); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(core.count(R, reg::kRamData), 0u);
}

TEST_F(CoreCommandTest, BothCommandsFailOnAnUnusableCoreWithoutTouchingIt)
{
    // With an unusable window neither command makes any access, not even the reset or unmap of a
    // release, and nothing reaches stdout.
    usable = false;
    writeRecord(twentyWordRecord());
    int loadStatus = 0;
    int decodeStatus = 0;
    const tsOutput output = Capture(
        [&]
        {
            loadStatus = RunLoadCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields());
            decodeStatus = RunDecodeCommand(kCoreAddress);
        });
    EXPECT_EQ(loadStatus, -1);
    EXPECT_EQ(decodeStatus, -1);
    EXPECT_EQ(output.out, "");
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

struct tsVerifyCase
{
    const char* what;
    std::vector<std::uint32_t> corrupted;  // RAM addresses whose word is changed after the load
    // Expected return of the verify command: 0 when every compared word matches, 1 when any
    // differs.
    int status;
    // Expected stdout: the listed differences and the closing count, or the verified count.
    std::string out;
};

// Formats one difference as verify prints it, the address in at least four hex digits and both
// words in eight; the longest possible line, under 60 characters, fits the 80-byte buffer.
std::string DifferenceLine(std::uint32_t aAddress, std::uint32_t aExpected, std::uint32_t aFound)
{
    char line[80];
    std::snprintf(line, sizeof line, "Addr 0x%04X : expected 0x%08X : found 0x%08X\n", static_cast<unsigned>(aAddress),
                  static_cast<unsigned>(aExpected), static_cast<unsigned>(aFound));
    return line;
}

// Expected lines for aCount consecutive corrupted addresses from aFirst; each found word is the
// program word with kCorruption flipped, as the test corrupts RAM by XOR. DifferenceLines(7, 1)
// gives only the line for address 7.
std::string DifferenceLines(std::uint32_t aFirst, std::uint32_t aCount)
{
    const std::vector<std::uint32_t> program = RepeatProgram(kRecordWords);
    std::string lines;
    for (std::uint32_t address = aFirst; address < aFirst + aCount; ++address)
    {
        lines += DifferenceLine(address, program[address], program[address] ^ kCorruption);
    }
    return lines;
}

std::string DifferCount(std::uint32_t aDiffering)
{
    return std::to_string(aDiffering) + " of " + std::to_string(kRecordWords) + " words differ\n";
}

TEST_F(CoreCommandTest, VerifyComparesTheProgramWithTheRamAndReportsEachDifference)
{
    // Every program address, so the last case corrupts all kRecordWords words, more than
    // kListedDifferences: only the first 16 are listed, then all are counted.
    std::vector<std::uint32_t> all(kRecordWords);
    for (std::uint32_t i = 0; i < kRecordWords; ++i)
    {
        all[i] = i;
    }
    constexpr std::uint32_t kLast = kRecordWords - 1;
    const tsVerifyCase cases[] = {
        {"all match", {}, 0, std::to_string(kRecordWords) + " words verified\n"},
        {"one word", {7}, 1, DifferenceLines(7, 1) + DifferCount(1)},
        {"first and last", {0, kLast}, 1, DifferenceLines(0, 1) + DifferenceLines(kLast, 1) + DifferCount(2)},
        {"more than are listed", all, 1, DifferenceLines(0, kListedDifferences) + DifferCount(kRecordWords)},
    };
    writeRecord(twentyWordRecord());
    for (const tsVerifyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case loads again, so words corrupted by the previous case are written back before
        // this case corrupts its own.
        Capture([&] { ASSERT_EQ(RunLoadCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()), 0); });
        for (const std::uint32_t address : c.corrupted)
        {
            core.ram()[address] ^= kCorruption;
        }
        core.ram()[kRecordWords] = 0x12345678;  // beyond the program: not compared
        // Cleared so the counts below cover verify alone, not the load before it.
        core.clearAccesses();
        int status = -2;
        const tsOutput output =
            Capture([&] { status = RunVerifyCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(output.err, "");
        // Verify sets the RAM address once and reads just the program's kRecordWords words, not
        // the whole RAM.
        EXPECT_EQ(core.count(W, reg::kRamAddress), 1u);
        EXPECT_EQ(core.count(R, reg::kRamData), kRecordWords);
        EXPECT_EQ(core.count(W, reg::kRamData), 0u) << "verify never writes the RAM";
    }
}

TEST_F(CoreCommandTest, VerifyFailsWhenTheFileOrTheCoreCannotBeReadOrThereIsNothingToCompare)
{
    struct tsCase
    {
        const char* what;
        bool usable;
        std::uint32_t programLength;
        std::string suffix;  // appended to the record's path: another file than the record
        std::string err;
    };
    const std::string fifo = recordPath + ".fifo";
    // A FIFO path: opening it for reading could block without a writer, so the case checks that it
    // is refused instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const tsCase cases[] = {
        {"unusable core", false, kRecordWords, "", tcEmulatedTimingCore::kUnusableMessage},
        {"missing file", true, kRecordWords, ".missing",
         "VerifyCompiledTimingFile not able to open " + recordPath + ".missing\n"},
        {"a FIFO, refused without waiting for a writer", true, kRecordWords, ".fifo",
         "VerifyCompiledTimingFile not able to open " + fifo + ": not a regular file\n"},
        {"longer than the RAM", true, kRamWords + 1, "",
         LongerThanRamMessage("VerifyCompiledTimingFile", kRamWords + 1, kRamWords)},
        {"no program: a match would prove nothing", true, 0, "",
         "VerifyCompiledTimingFile nothing to verify: " + recordPath + " holds a program of 0 words\n"},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case writes the record again with its own program length; the suffix cases read
        // another path, leaving the record as written.
        usable = c.usable;
        tsDefaultRecord record = twentyWordRecord();
        record.programLength = c.programLength;
        writeRecord(record);
        const std::string path = recordPath + c.suffix;
        core.clearAccesses();
        int status = 0;
        const tsOutput output =
            Capture([&] { status = RunVerifyCommand(kCoreAddress, path.c_str(), DefaultDataFields()); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, c.err);
        // No failure gets as far as reading a RAM data word.
        EXPECT_EQ(core.count(R, reg::kRamData), 0u);
    }
    std::remove(fifo.c_str());
}

}  // namespace
