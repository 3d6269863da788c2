// Tests of the timing-generator core driver and the load and decode commands, on an emulated core and a mapped file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core_commands.h"
#include "default_record.h"
#include "devmem_timing_core_window.h"
#include "emulated_timing_core.h"
#include "little_endian.h"
#include "microcode.h"
#include "output_test_support.h"
#include "timing_generator.h"

namespace
{

using Access = tsBusAccess;
// R and W shorten the expected access lists, where each access is a kind, a register number and a
// value, as in {W, 5, 10}.
constexpr auto R = tsBusAccess::eeRead;
constexpr auto W = tsBusAccess::eeWrite;

// Passed only to the commands, and compared with the address the swapped opener receives; the
// emulated core itself never sees it.
constexpr uint32_t kCoreAddress = 0x43C10000;
// A RAM word that the decoder reports as an illegal opcode, used to end a listing at a chosen
// offset.
constexpr uint32_t kEmptySlot = 0xA0000000;

// Text gathered from standard output and standard error during one Capture call.
struct tsOutput
{
    std::string out;
    std::string err;
};

// Runs aAction with standard output and standard error captured.
template <typename F>
tsOutput Capture(F&& aAction)
{
    // Each captured stream has to be fetched to end its capture, so both are always read, even by
    // callers that ignore one of them.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::forward<F>(aAction)();
    std::string out = testing::internal::GetCapturedStdout();
    return {out, testing::internal::GetCapturedStderr()};
}

std::string RepeatLine(uint32_t aAddress, uint32_t aPayload, uint32_t aCount)
{
    char line[128];
    // Matches the decoder's REPEAT line, with address and payload as four upper-case hex digits
    // and the count in decimal. For address 2 it gives "MicroCode : Addr 0x0002 : Pyld 0x0102 :
    // REPEAT 3".
    std::snprintf(line, sizeof line, "MicroCode : Addr 0x%04X : Pyld 0x%04X : REPEAT %u\n",
                  static_cast<unsigned>(aAddress), static_cast<unsigned>(aPayload), static_cast<unsigned>(aCount));
    return line;
}

// REPEAT words whose payload and count differ per address, so a word out of place shows.
std::vector<uint32_t> RepeatProgram(uint32_t aWords)
{
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < aWords; ++i)
    {
        // Word i repeats i + 1 times with payload 0x100 + i, so word 0 is count 1 with payload
        // 0x100 and word 19 is count 20 with payload 0x113.
        words.push_back(microcode::composeWord(REPEAT, 0, static_cast<int32_t>(i + 1), 0x100 + i));
    }
    return words;
}

std::string RepeatListing(uint32_t aWords)
{
    std::string listing;
    for (uint32_t i = 0; i < aWords; ++i)
    {
        // Uses the same numbering as RepeatProgram, so RepeatListing(n) is the exact stderr text
        // of decoding RepeatProgram(n) placed at address 0.
        listing += RepeatLine(i, 0x100 + i, i + 1);
    }
    return listing;
}

std::vector<Access> DataWrites(const std::vector<uint32_t>& aWords)
{
    std::vector<Access> writes;
    for (uint32_t word : aWords)
    {
        // Each word is one write to register 6. The block's start is set once beforehand through
        // register 5, so this list holds no address writes.
        writes.push_back({W, 6, word});
    }
    return writes;
}

std::vector<Access> Concat(std::vector<Access> aFirst, const std::vector<Access>& aSecond)
{
    // aFirst is taken by value, so callers can pass brace lists and temporaries and get a new
    // vector back.
    aFirst.insert(aFirst.end(), aSecond.begin(), aSecond.end());
    return aFirst;
}

std::string Describe(const std::vector<Access>& aAccesses)
{
    std::string text;
    for (const Access& access : aAccesses)
    {
        // Gives a failing comparison a readable list of every recorded access.
        text += ToString(access) + " ";
    }
    return text;
}

// A driver on an emulated 512-word core; every test ends without a fault on the core's bus.
class TimingGeneratorTest : public testing::Test
{
protected:
    // Subclasses pass another RAM size to test the limits; 512 is the size the construction test
    // expects the driver to read back.
    explicit TimingGeneratorTest(uint32_t aRamWords = 512)
        : core(aRamWords)
    {
    }

    // Constructs the driver and forgets the construction's traffic, so each test sees only its own.
    tcTimingGenerator& driver()
    {
        // The driver is created lazily, so a test can first adjust the core, such as its reported
        // RAM size, before the driver reads it during construction.
        if (!mDriver)
        {
            mDriver = std::make_unique<tcTimingGenerator>(core.openWindow());
            // Drops the construction's reset and RAM-size read, so every access list starts at the
            // test's own first call.
            core.clearAccesses();
        }
        return *mDriver;
    }

    void writeRecord(const tsDefaultRecord& aRecord) { WriteBytes(recordPath, EncodeDefaultRecord(aRecord)); }

    tsDefaultRecord twentyWordRecord() const
    {
        tsDefaultRecord record;
        record.program = RepeatProgram(20);
        record.programLength = 20;
        // 0x21 prints as 33, and 4000000000 shows that addresses are kept and printed as unsigned
        // 32-bit values.
        record.addresses = {1, 7, 0x21, 4000000000u};
        record.name = "twenty";
        return record;
    }

    void TearDown() override
    {
        // The driver is destroyed first, so its reset and unmap happen, and any fault they raise
        // is counted, before the faults are checked.
        mDriver.reset();
        for (const std::string& fault : core.faults())
        {
            // A non-fatal failure, so every fault gets listed, not just the first.
            ADD_FAILURE() << "bus fault: " << fault;
        }
    }

    tcEmulatedTimingCore core;
    output_test::tcScratchDir scratch;
    // Initialized after scratch only because scratch is declared first; putting this member above
    // it would ask a directory that does not exist yet for a path.
    const std::string recordPath = scratch.path("record.ctf");

private:
    std::unique_ptr<tcTimingGenerator> mDriver;
};

TEST_F(TimingGeneratorTest, ConstructionAndDestructionResetTheCoreAndUnmapLast)
{
    {
        tcTimingGenerator generator(core.openWindow());
        EXPECT_EQ(generator.GetRamSize(), 512u);
        EXPECT_TRUE(generator.IsUsable());
    }
    // Construction writes 0 to register 3 and reads the RAM size from register 7; destruction
    // writes register 3 again, and the unmap comes only after that write.
    const std::vector<Access> expected = {{W, 3, 0}, {R, 7, 512}, {W, 3, 0}, {tsBusAccess::eeUnmap, 0, 0}};
    EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, UnusableDriverTouchesNoRegisterAndFailsEveryOperation)
{
    writeRecord(twentyWordRecord());
    tsOutput output;
    {
        // Built directly rather than through driver(), because this test needs the unusable
        // window.
        tcTimingGenerator generator(core.openUnusableWindow());
        EXPECT_FALSE(generator.IsUsable());
        EXPECT_EQ(generator.GetRamSize(), 0u);
        uint32_t words[4] = {};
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
    // No operation reached the bus or printed anything, not even the load of a valid file.
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "");
}

struct tsReadCase
{
    uint32_t start;
    uint32_t count;
    int result;
    const char* message;
};

class ReadMicroCodeTest : public TimingGeneratorTest, public testing::WithParamInterface<tsReadCase>
{
};

TEST_P(ReadMicroCodeTest, ReadsInsideTheRamAndRefusesBeyondIt)
{
    const tsReadCase& c = GetParam();
    for (uint32_t i = 0; i < 512; ++i)
    {
        // Each word encodes its own address, so a read from the wrong place shows in both the
        // buffer and the access list.
        core.ram()[i] = 0x1000 + i;
    }
    // The 0xDEADBEEF fill shows that a refused read leaves the caller's buffer untouched.
    std::vector<uint32_t> buffer(4, 0xDEADBEEF);
    int result = 0;
    const tsOutput output = Capture([&] { result = driver().ReadMicroCode(c.start, c.count, buffer.data()); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output.err, c.message);
    if (c.result == 0)
    {
        // A successful read sets the start address once through register 5, then reads register 6
        // once per word.
        std::vector<Access> expected = {{W, 5, c.start}};
        for (uint32_t i = 0; i < c.count; ++i)
        {
            expected.push_back({R, 6, 0x1000 + c.start + i});
            EXPECT_EQ(buffer[i], 0x1000 + c.start + i);
        }
        EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
    }
    else
    {
        EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
        EXPECT_EQ(buffer[0], 0xDEADBEEF);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ReadMicroCodeTest,
    testing::Values(tsReadCase{0, 4, 0, ""}, tsReadCase{508, 4, 0, ""},
                    tsReadCase{510, 4, -1, "ReadMicroCode data exceeds RAM size (start = 510, len = 4)\n"},
                    tsReadCase{512, 1, -1, "ReadMicroCode data exceeds RAM size (start = 512, len = 1)\n"},
                    // start + count wraps in 32 bits; the check must not.
                    tsReadCase{0xFFFFFFFF, 2, -1,
                               "ReadMicroCode data exceeds RAM size (start = 4294967295, len = 2)\n"}));

TEST_F(TimingGeneratorTest, WriteMicroCodeWritesOneAddressThenTheWords)
{
    const std::vector<uint32_t> words = {0x11, 0x22, 0x33};
    EXPECT_EQ(driver().WriteMicroCode(10, 3, words.data(), false, false), 0);
    // One address write to register 5, then the three words in order through register 6; they land
    // at addresses 10, 11 and 12.
    EXPECT_EQ(core.accesses(), Concat({{W, 5, 10}}, DataWrites(words))) << Describe(core.accesses());
    EXPECT_EQ(core.ram()[10], 0x11u);
    EXPECT_EQ(core.ram()[12], 0x33u);
    core.clearAccesses();

    // 509 + 3 = 512 exactly, so the write still fits.
    EXPECT_EQ(driver().WriteMicroCode(509, 3, words.data(), true, false), 0);  // the RAM's last words
    EXPECT_EQ(core.ram()[511], 0x33u);
    core.clearAccesses();

    EXPECT_EQ(driver().WriteMicroCode(0, 3, words.data(), true, false), 0);  // start 0: no clearing
    EXPECT_EQ(core.accesses(), Concat({{W, 5, 0}}, DataWrites(words))) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, WriteMicroCodeBeyondTheRamFailsSilently)
{
    const std::vector<uint32_t> words = {1, 2, 3};
    int result = 0;
    // 510 + 3 = 513 exceeds the 512 words. Unlike ReadMicroCode, this refusal prints nothing.
    const tsOutput output = Capture([&] { result = driver().WriteMicroCode(510, 3, words.data(), true, true); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.err, "");
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, ClearAndTrapClearsTheJumpTableAndFillsTheRamWithJumpToZero)
{
    for (const bool alternate : {false, true})
    {
        SCOPED_TRACE(alternate);
        // Needed on each pass because driver() clears only the construction's traffic, and only
        // once.
        core.clearAccesses();
        driver().ClearAndTrap(0x1234, alternate);
        // The alternate flag adds bit 26 (0x04000000) to the trap word; the address 0x1234 sits
        // unchanged in the low bits.
        const uint32_t trap = alternate ? 0x04001234u : 0x00001234u;
        // Register 7 gets the four jump-table entries 0x0000, 0x1000, 0x2000 and 0x3000 twice. The
        // RAM address is then set to 0, and all 512 words are filled.
        std::vector<Access> expected = {{W, 7, 0x0000}, {W, 7, 0x1000}, {W, 7, 0x2000}, {W, 7, 0x3000}, {W, 7, 0x0000},
                                        {W, 7, 0x1000}, {W, 7, 0x2000}, {W, 7, 0x3000}, {W, 5, 0}};
        expected = Concat(expected, DataWrites(std::vector<uint32_t>(512, trap)));
        EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
        EXPECT_EQ(core.ram(), std::vector<uint32_t>(512, trap));
    }
}

TEST_F(TimingGeneratorTest, WriteMicroCodeWithClearFlagTrapsWithTheAlternateFlagFirst)
{
    const std::vector<uint32_t> words = {0x77};
    // With the clear flag and start 5, the whole RAM is first trapped with the alternate flag and
    // address 0, and only then is the word written at 5.
    driver().WriteMicroCode(5, 1, words.data(), true, true);
    const std::vector<uint32_t> table = core.writesTo(7);
    EXPECT_EQ(table.size(), 8u);
    const std::vector<uint32_t> data = core.writesTo(6);
    // 512 trap words plus the one program word.
    ASSERT_EQ(data.size(), 513u);
    EXPECT_EQ(data.front(), 0x04000000u);
    // Register 5 is set to 0 for the fill, then to 5 for the program word.
    EXPECT_EQ(core.writesTo(5), (std::vector<uint32_t>{0, 5}));
    EXPECT_EQ(core.ram()[5], 0x77u);
    // Words below the start keep the trap that the clearing left.
    EXPECT_EQ(core.ram()[4], 0x04000000u);
}

struct tsJumpCase
{
    uint32_t position;
    uint32_t address;
    std::vector<uint32_t> written;
    const char* message;
};

class SetJumpAddressTest : public TimingGeneratorTest, public testing::WithParamInterface<tsJumpCase>
{
};

TEST_P(SetJumpAddressTest, WritesOneEntryForPositionsZeroAndOne)
{
    const tsJumpCase& c = GetParam();
    const tsOutput output = Capture([&] { driver().SetJumpAddress(c.position, c.address); });
    EXPECT_EQ(core.writesTo(7), c.written);
    // Equal sizes show that register 7 is the only register touched.
    EXPECT_EQ(core.accesses().size(), c.written.size());
    EXPECT_EQ(output.err, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SetJumpAddressTest,
    testing::Values(tsJumpCase{1, 0x155, {0x9155}, ""}, tsJumpCase{0, 0x3FF, {0x83FF}, ""},
                    tsJumpCase{1, 0x1555, {0x9155}, ""},  // only the low ten bits are an address
                    tsJumpCase{2, 0x155, {}, "Requested Table Position outside of addressable size - 2\n"},
                    tsJumpCase{
                        0xFFFFFFFF, 0, {}, "Requested Table Position outside of addressable size - 4294967295\n"}));

TEST_F(TimingGeneratorTest, ControlAndStrobeRegisters)
{
    EXPECT_EQ(driver().WriteControl(0xCAFE), 0);
    driver().PulseStrobe();
    // A strobe is a 1 written to register 8, a wait of 1, then a 0.
    const std::vector<Access> expected = {{W, 2, 0xCAFE}, {W, 8, 1}, {tsBusAccess::eeWait, 0, 1}, {W, 8, 0}};
    EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, LoadWritesTheProgramAfterOneAddressWriteAndPrintsNamesAndListing)
{
    writeRecord(twentyWordRecord());
    int result = -2;
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()); });
    EXPECT_EQ(result, 0);
    // Names and addresses go to standard output; the listing of the loaded program goes to
    // standard error.
    EXPECT_EQ(output.out, "address Addr1 assigned to 1\n"
                          "address Addr2 assigned to 7\n"
                          "address Addr3 assigned to 33\n"
                          "address Addr4 assigned to 4000000000\n");
    EXPECT_EQ(output.err, RepeatListing(20));

    const std::vector<uint32_t> program = RepeatProgram(20);
    EXPECT_EQ(core.accesses(), Concat({{W, 5, 0}}, DataWrites(program))) << Describe(core.accesses());
    EXPECT_EQ(core.count(W, 5), 1u);
    EXPECT_EQ(core.count(W, 6), 20u);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), core.ram().begin()));
    // Only programLength words are written, so the word after the program keeps the emulated RAM's
    // initial 0.
    EXPECT_EQ(core.ram()[20], 0u);

    // The lookup returns the full 32-bit value, while a jump entry keeps only its low ten bits.
    EXPECT_EQ(driver().GetJumpAddress("Addr4"), 4000000000u);
    core.clearAccesses();
    driver().SetJumpLabel(1, "Addr3");
    // Addr3 is 0x21, so position 1 gives 0x8000 | 0x1000 | 0x21 = 0x9021.
    EXPECT_EQ(core.writesTo(7), std::vector<uint32_t>{0x9021});
}

TEST_F(TimingGeneratorTest, LoadWithoutPrintingStillNamesTheAddresses)
{
    writeRecord(twentyWordRecord());
    const tsOutput output =
        Capture([&] { driver().LoadCompiledTimingFile(recordPath.c_str(), false, DefaultDataFields()); });
    // Names are printed even with printing off; only the stderr listing is left out.
    EXPECT_NE(output.out.find("address Addr1 assigned to 1\n"), std::string::npos);
    EXPECT_EQ(output.err, "");
}

TEST_F(TimingGeneratorTest, LoadFillsTheWholeRamAndAcceptsAnEmptyProgramAndTrailingBytes)
{
    tsDefaultRecord record = twentyWordRecord();
    record.program = RepeatProgram(512);
    record.programLength = 512;
    writeRecord(record);
    int result = -2;
    Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), false, DefaultDataFields()); });
    EXPECT_EQ(result, 0);
    // 512 words fill the RAM exactly, and the load accepts them.
    EXPECT_EQ(core.ram(), record.program);

    core.clearAccesses();
    record.programLength = 0;
    std::vector<uint8_t> bytes = EncodeDefaultRecord(record);
    // Ten extra bytes follow the record. A file longer than its description is accepted, while a
    // shorter one is refused (see the refusal cases).
    bytes.resize(bytes.size() + 10, 0xEE);
    WriteBytes(recordPath.c_str(), bytes);
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(output.err, "");
    // A zero-length program still sets the RAM address but writes no data.
    EXPECT_EQ(core.accesses(), (std::vector<Access>{{W, 5, 0}})) << Describe(core.accesses());
}

// Refusals after which the RAM is untouched: what is in the file, the RAM, and what the loader says.
struct tsRefusalCase
{
    const char* name;
    // Size of the emulated RAM, so a case can make the program longer than the RAM.
    uint32_t ramWords;
    uint32_t programLength;
    // The encoded 4156-byte record is cut to this many bytes; 4156 leaves it whole.
    size_t fileBytes;
    // Names are printed only once the file size has matched, so the size refusals leave standard
    // output empty.
    const char* out;
    const char* err;
};

class LoadRefusalTest : public TimingGeneratorTest, public testing::WithParamInterface<tsRefusalCase>
{
protected:
    LoadRefusalTest()
        : TimingGeneratorTest(GetParam().ramWords)
    {
    }
};

constexpr const char* kNames =
    "address Addr1 assigned to 1\naddress Addr2 assigned to 7\naddress Addr3 assigned to 33\n"
    "address Addr4 assigned to 4000000000\n";

TEST_P(LoadRefusalTest, WritesNothingAndFails)
{
    const tsRefusalCase& c = GetParam();
    tsDefaultRecord record = twentyWordRecord();
    record.programLength = c.programLength;
    std::vector<uint8_t> bytes = EncodeDefaultRecord(record);
    bytes.resize(c.fileBytes);
    WriteBytes(recordPath.c_str(), bytes);
    int result = 0;
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.out, c.out);
    EXPECT_EQ(output.err, c.err);
    // Every refusal happens before the first register access.
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadRefusalTest,
    testing::Values(
        tsRefusalCase{"ShortFile", 512, 20, 100, "",
                      "LoadCompiledTimingFileFiles size 100 did not match expected size 4156\n"},
        tsRefusalCase{"OneByteShort", 512, 20, 4155, "",
                      "LoadCompiledTimingFileFiles size 4155 did not match expected size 4156\n"},
        tsRefusalCase{"EmptyFile", 512, 20, 0, "",
                      "LoadCompiledTimingFileFiles size 0 did not match expected size 4156\n"},
        tsRefusalCase{"LongerThanRam", 19, 20, 4156, kNames,
                      "LoadCompiledTimingFile program length 20 exceeds RAM size 19\n"},
        tsRefusalCase{"LongerThanProgramField", 4096, 1025, 4156, kNames,
                      "LoadCompiledTimingFile program length 1025 exceeds the 1024 words of the program field\n"},
        tsRefusalCase{
            "AbsurdLength", 512, 0xFFFFFFFF, 4156, kNames,
            "LoadCompiledTimingFile program length 4294967295 exceeds the 1024 words of the program field\n"}),
    [](const testing::TestParamInfo<tsRefusalCase>& aInfo) { return std::string(aInfo.param.name); });

TEST_F(TimingGeneratorTest, LoadOfAMissingFileFailsAndForgetsTheLastFile)
{
    writeRecord(twentyWordRecord());
    // A first, good load fills the labels, so the test can see the failed load drop them.
    Capture([&] { driver().LoadCompiledTimingFile(recordPath.c_str(), false, DefaultDataFields()); });
    core.clearAccesses();
    const std::string missing = recordPath + ".missing";
    int result = 0;
    const tsOutput output = Capture(
        [&]
        {
            result = driver().LoadCompiledTimingFile(missing.c_str(), true, DefaultDataFields());
            // The failed load has forgotten Addr1 from the earlier load, so the lookup prints a
            // message and returns 0.
            EXPECT_EQ(driver().GetJumpAddress("Addr1"), 0u);
        });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.err, "LoadCompiledTimingFile not able to open " + missing + "\nUnable to find JumpLabel Addr1\n");
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, LoadWithoutADescriptionFails)
{
    writeRecord(twentyWordRecord());
    int result = 0;
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, nullptr); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.err, "LoadCompiledTimingFile has no output description to lay out " + recordPath + "\n");
    EXPECT_TRUE(core.accesses().empty());
}

TEST_F(TimingGeneratorTest, LoadRefusesADescriptionWhoseRecordIsAbsurdBeforeReadingAnything)
{
    // Pads whose lengths wrap a 32-bit sum to a small record would address bytes far outside the image.
    struct tsCase
    {
        const char* what;
        std::vector<tsDataField> fields;
        const char* bytes;
    };
    const tsCase cases[] = {
        {"one pad beyond the limit",
         {{eeFieldPad, nullptr, nullptr, 3000000000u}, {eeFieldTerminate, nullptr, nullptr, 0}},
         "3000000000"},
        {"pad and program wrapping to 4102 bytes",
         {{eeFieldPad, nullptr, nullptr, 4294967290u},
          {eeFieldProgram, nullptr, nullptr, 0},
          {eeFieldProgramLength, nullptr, nullptr, 0},
          {eeFieldTerminate, nullptr, nullptr, 0}},
         "4294971390"},
        {"one byte beyond the limit",
         {{eeFieldPad, nullptr, nullptr, kMaxRecordBytes - 4},
          {eeFieldProgramLength, nullptr, nullptr, 0},
          {eeFieldPad, nullptr, nullptr, 1},
          {eeFieldTerminate, nullptr, nullptr, 0}},
         "1048577"},
    };
    // A 4094-byte file whose last word is a program length of 4.
    std::vector<uint8_t> bytes(4094, 0);
    // In the second case, the length field would start at 4294967290 + 4096 = 4294971386, which
    // wraps to 4090. A loader summing in 32 bits would therefore find a plausible length here and
    // a file of exactly the wrapped 4094 bytes.
    WriteLittleEndian32(&bytes[4090], 4);
    WriteBytes(recordPath.c_str(), bytes);
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        int result = 0;
        const tsOutput output =
            Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, c.fields.data()); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, std::string("LoadCompiledTimingFile output description lays out ") + c.bytes +
                                  " bytes, more than the 1048576 a compiled timing file may hold\n");
        // Each refusal comes before any register access and before any name is printed.
        EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
    }
}

TEST_F(TimingGeneratorTest, LoadWithADescriptionWithoutProgramFieldAcceptsNoProgramWords)
{
    // With no program field, the record is only the 4-byte length.
    tsDataField fields[] = {{eeFieldProgramLength, nullptr, nullptr, 0}, {eeFieldTerminate, nullptr, nullptr, 0}};
    for (const uint32_t length : {0u, 3u})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(4);
        WriteLittleEndian32(bytes.data(), length);
        WriteBytes(recordPath.c_str(), bytes);
        core.clearAccesses();
        int result = -2;
        const tsOutput output =
            Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, fields); });
        // Length 0 loads, with one register 5 write and no data; length 3 is refused because the
        // description holds no program words.
        EXPECT_EQ(result, length == 0 ? 0 : -1);
        EXPECT_EQ(output.err, length == 0
                                  ? ""
                                  : "LoadCompiledTimingFile program length 3 exceeds the 0 words of the program "
                                    "field\n");
        EXPECT_EQ(core.accesses().size(), length == 0 ? 1u : 0u) << Describe(core.accesses());
    }
}

// A description with every kind of named field, so each map and lookup is filled from a file.
class NamedFieldsTest : public TimingGeneratorTest
{
protected:
    void SetUp() override
    {
        // The named fields fill bytes 0 to 27 in the order of the fields array: a 4-byte opcode,
        // an 8-byte string, two 4-byte variables, then another 8-byte string. 32 bytes plus the
        // 4096-byte program field give 4128.
        std::vector<uint8_t> bytes(4128);  // program length 0 at 28, program from 32
        WriteLittleEndian32(&bytes[0], 0x10050003);
        std::memcpy(&bytes[4], "abcdefgh", 8);  // fills its field: no terminator before the next field's bytes
        // -42 is stored as its two's-complement bits, which are printed unsigned as 4294967254.
        WriteLittleEndian32(&bytes[12], static_cast<uint32_t>(-42));
        const float ratio = 1.5f;
        // 1.5f is copied byte for byte; its IEEE 754 bits 0x3FC00000 print as 1069547520.
        std::memcpy(&bytes[16], &ratio, 4);
        // The other five bytes of the 8-byte field stay zero from the vector's initialization, so
        // the string ends after "abc".
        std::memcpy(&bytes[20], "abc", 3);
        WriteBytes(recordPath.c_str(), bytes);
    }

    // The names live in member arrays so the field entries can point at them for the whole test.
    char opcodeName[256] = "start";
    char gainName[256] = "gain";
    char ratioName[256] = "ratio";
    char shortName[256] = "short";
    char fullName[256] = "full";
    // The fields are laid out in this order, which must match the byte offsets written in SetUp.
    tsDataField fields[8] = {
        {eeFieldOpcode, opcodeName, nullptr, 0},   {eeFieldStringVar, fullName, nullptr, 8},
        {eeFieldVariable, gainName, nullptr, 0},   {eeFieldVariable, ratioName, nullptr, 0},
        {eeFieldStringVar, shortName, nullptr, 8}, {eeFieldProgramLength, nullptr, nullptr, 0},
        {eeFieldProgram, nullptr, nullptr, 0},     {eeFieldTerminate, nullptr, nullptr, 0},
    };
};

TEST_F(NamedFieldsTest, LoadNamesEveryKindAndTheLookupsReturnThem)
{
    int result = -2;
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, fields); });
    EXPECT_EQ(result, 0);
    // 0x10050003 prints as 268763139, and the lines follow the order of the fields array.
    EXPECT_EQ(output.out, "opcode start assigned to 268763139\n"
                          "stringvar full assigned to abcdefgh\n"
                          "variable gain assigned to 4294967254\n"
                          "variable ratio assigned to 1069547520\n"
                          "stringvar short assigned to abc\n");
    EXPECT_EQ(driver().GetOpcodeWord("start"), 0x10050003u);
    EXPECT_EQ(driver().GetVariableValue<int32_t>("gain"), -42);
    EXPECT_EQ(driver().GetVariableValue<float>("ratio"), 1.5f);
    EXPECT_EQ(driver().GetStringValue("short"), "abc");
    EXPECT_EQ(driver().GetStringValue("full"), "abcdefgh");
}

TEST_F(NamedFieldsTest, LookupsOfMissingNamesSayWhatIsMissingAndReturnZero)
{
    Capture([&] { driver().LoadCompiledTimingFile(recordPath.c_str(), false, fields); });
    tcTimingGenerator& generator = driver();
    const tsOutput output = Capture(
        [&]
        {
            // Each lookup searches only its own kind. "gain" is a variable, not an opcode, so it
            // is not found here.
            EXPECT_EQ(generator.GetOpcodeWord("gain"), 0u);
            EXPECT_EQ(generator.GetJumpAddress("start"), 0u);
            // "short" is a string field, so the variable lookup does not find it.
            EXPECT_EQ(generator.GetVariableValue<int32_t>("short"), 0);
            EXPECT_EQ(generator.GetVariableValue<float>("nothing"), 0.0f);
            // The string lookup reports a missing name as a missing Variable.
            EXPECT_EQ(generator.GetStringValue("gain"), "");
            generator.SetJumpLabel(0, "start");
        });
    EXPECT_EQ(output.err, "Unable to find OpCode Label gain\n"
                          "Unable to find JumpLabel start\n"
                          "Unable to find Variable short\n"
                          "Unable to find Variable nothing\n"
                          "Unable to find Variable gain\n"
                          "Requested JumpLabel start was not found in timing file\n");
    // A missing label writes no jump entry.
    EXPECT_EQ(core.count(W, 7), 0u);
}

TEST_F(TimingGeneratorTest, DumpReadsTheWholeRamOnceAndStopsAtAnIllegalOpcode)
{
    const std::vector<uint32_t> program = RepeatProgram(3);
    std::copy(program.begin(), program.end(), core.ram().begin());
    core.ram()[3] = kEmptySlot;
    int result = -2;
    const tsOutput output = Capture([&] { result = driver().DumpMicroCode(true); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(output.err, RepeatListing(3) + "DecodeMicroCode offset 0x3 has illegal opcode (0xA0000000)\n");
    // The whole RAM is read even though decoding stops at offset 3: one address write plus 512
    // reads.
    EXPECT_EQ(core.accesses().size(), 1u + 512u);
    EXPECT_EQ(core.accesses().front(), (Access{W, 5, 0}));
    EXPECT_EQ(core.count(R, 6), 512u);
}

TEST_F(TimingGeneratorTest, DumpOfValidRamReturnsOne)
{
    const std::vector<uint32_t> program = RepeatProgram(512);
    core.ram() = program;
    int result = -2;
    const tsOutput output = Capture([&] { result = driver().DumpMicroCode(true); });
    // The dump returns 1 when every word decodes, and 0 when an illegal opcode ends the listing,
    // as in the previous test.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(output.err, RepeatListing(512));
}

// Register 7 decides how much the dump reads: nothing for 0, a refusal for what no core holds.
struct tsRamSizeCase
{
    uint32_t reported;
    int result;
    const char* err;
};

class DumpRamSizeTest : public TimingGeneratorTest, public testing::WithParamInterface<tsRamSizeCase>
{
protected:
    DumpRamSizeTest()
        : TimingGeneratorTest(GetParam().reported == 65536 ? 65536 : 0)
    {
    }
};

TEST_P(DumpRamSizeTest, ReadsOnlyWhatACoreCanHold)
{
    const tsRamSizeCase& c = GetParam();
    // Must come before the first driver() call, because the driver reads register 7 when it is
    // constructed.
    core.reportRamSize(c.reported);
    int result = -2;
    const tsOutput output = Capture([&] { result = driver().DumpMicroCode(false); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output.err, c.err);
    // A read happens only for an accepted, nonzero size; 65536 is the largest size accepted and
    // 65537 is refused.
    const bool read = c.result == 1 && c.reported > 0;
    EXPECT_EQ(core.count(W, 5), read ? 1u : 0u);
    EXPECT_EQ(core.count(R, 6), read ? c.reported : 0u);
    // The dump touches no register but 5 and 6.
    EXPECT_EQ(core.accesses().size(), core.count(W, 5) + core.count(R, 6));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DumpRamSizeTest,
    testing::Values(
        tsRamSizeCase{0, 1, ""}, tsRamSizeCase{65536, 1, ""},
        tsRamSizeCase{65537, -1,
                      "DumpMicroCode RAM size 65537 exceeds the 65536 words a timing-generator core holds\n"},
        tsRamSizeCase{0xFFFFFFFF, -1,
                      "DumpMicroCode RAM size 4294967295 exceeds the 65536 words a timing-generator core holds\n"}));

// The commands build their driver on an address; here the address opens the emulated core.
class CoreCommandTest : public TimingGeneratorTest
{
protected:
    void SetUp() override
    {
        // The opener is static and shared by every test, so the original is saved here and put
        // back in TearDown.
        mSavedOpener = tcTimingGenerator::sOpenCoreWindow;
        tcTimingGenerator::sOpenCoreWindow = [this](uint32_t aAddress)
        {
            openedAddresses.push_back(aAddress);
            // The flag is read at each open, so a test can change it before calling a command.
            return usable ? core.openWindow() : core.openUnusableWindow();
        };
    }
    void TearDown() override
    {
        // Restored before the base TearDown, which then destroys any fixture driver and checks
        // faults.
        tcTimingGenerator::sOpenCoreWindow = mSavedOpener;
        TimingGeneratorTest::TearDown();
    }

    bool usable = true;
    std::vector<uint32_t> openedAddresses;

private:
    std::function<std::unique_ptr<tcTimingCoreWindow>(uint32_t)> mSavedOpener;
};

TEST_F(CoreCommandTest, LoadCommandLoadsPrintsAndReleasesTheCore)
{
    writeRecord(twentyWordRecord());
    int status = -2;
    const tsOutput output =
        Capture([&] { status = RunLoadCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()); });
    EXPECT_EQ(status, 0);
    // The command opens exactly one window, at the address it was given.
    EXPECT_EQ(openedAddresses, std::vector<uint32_t>{kCoreAddress});
    EXPECT_EQ(output.out, kNames);
    EXPECT_EQ(output.err, RepeatListing(20));
    const std::vector<Access> expected =
        Concat(Concat({{W, 3, 0}, {R, 7, 512}, {W, 5, 0}}, DataWrites(RepeatProgram(20))),
               {{W, 3, 0}, {tsBusAccess::eeUnmap, 0, 0}});
    EXPECT_EQ(core.accesses(), expected) << Describe(core.accesses());
}

TEST_F(CoreCommandTest, LoadCommandEndsWithTheLoadersFailure)
{
    // 100 zero bytes fail the size check, so no program word is written.
    WriteBytes(recordPath.c_str(), std::vector<uint8_t>(100));
    int status = 0;
    Capture([&] { status = RunLoadCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(core.count(W, 6), 0u);
}

TEST_F(CoreCommandTest, DecodeCommandDumpsTheRamAndIgnoresTheDecodersVerdict)
{
    // Word 0 stays 0, which decodes as a JUMP to 0; word 1 then stops the listing.
    core.ram()[1] = kEmptySlot;
    int status = -2;
    const tsOutput output = Capture([&] { status = RunDecodeCommand(kCoreAddress); });
    // The command returns 0 even though the dump reported an illegal opcode.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.err, "MicroCode : Addr 0x0000 : Pyld 0x0000 : JUMP 0x0000, ALT ADDR 0\n"
                          "DecodeMicroCode offset 0x1 has illegal opcode (0xA0000000)\n");
    EXPECT_EQ(core.count(W, 5), 1u);
    EXPECT_EQ(core.count(R, 6), 512u);
}

TEST_F(CoreCommandTest, DecodeCommandFailsWhenTheRamCannotBeRead)
{
    // A size above 65536 makes the dump refuse, and the command passes that on as -1.
    core.reportRamSize(0xFFFFFFFF);
    int status = 0;
    Capture([&] { status = RunDecodeCommand(kCoreAddress); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(core.count(R, 6), 0u);
}

TEST_F(CoreCommandTest, BothCommandsFailOnAnUnusableCoreWithoutTouchingIt)
{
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
    // Neither command reached the bus; stderr is not compared in this test.
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

// The real window over an ordinary (sparse) file standing in for /dev/mem: the file offset is the physical address.
class DevMemWindowTest : public testing::Test
{
protected:
    const uint32_t page = static_cast<uint32_t>(getpagesize());
    output_test::tcScratchDir scratch;
    const std::string memory = scratch.path("devmem");

    // Memory up to two pages past the address, with every register of the core at 0xFFFFFFFF.
    void makeMemory(uint32_t aAddress)
    {
        // The file is extended to address + 2 pages, and only the bytes written by poke are given
        // content.
        const int fd = open(memory.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(aAddress) + 2 * page), 0);
        close(fd);
        // 128 registers span 512 bytes. Filling them with 0xFFFFFFFF shows which registers the
        // driver writes.
        for (uint32_t reg = 0; reg < 128; ++reg)
        {
            poke(aAddress + 4 * reg, 0xFFFFFFFF);
        }
    }
    void poke(uint32_t aAddress, uint32_t aValue)
    {
        uint8_t bytes[4];
        WriteLittleEndian32(bytes, aValue);
        // Each poke and peek reopens the file and works on its current content, apart from the
        // driver's mapping.
        const int fd = open(memory.c_str(), O_WRONLY);
        EXPECT_EQ(pwrite(fd, bytes, 4, static_cast<off_t>(aAddress)), 4);
        close(fd);
    }
    uint32_t peek(uint32_t aAddress)
    {
        uint8_t bytes[4] = {};
        const int fd = open(memory.c_str(), O_RDONLY);
        EXPECT_EQ(pread(fd, bytes, 4, static_cast<off_t>(aAddress)), 4);
        close(fd);
        return ReadLittleEndian32(bytes);
    }
};

TEST_F(DevMemWindowTest, RegistersLieAtTheCoreAddressWhereverItFallsInAPage)
{
    // Aligned, inside a page, with register 7 on the page after the core's address, and above 2 GiB.
    for (const uint32_t address : {page, page + 0x100, 2 * page - 8, 0x80000000u + 0x100})
    {
        SCOPED_TRACE(address);
        makeMemory(address);
        // Register 7, at 7 × 4 = 0x1C, supplies the RAM size of 512 that is read during
        // construction.
        poke(address + 0x1C, 512);
        {
            tcTimingGenerator generator(std::make_unique<tcDevMemTimingCoreWindow>(address, memory.c_str()));
            ASSERT_TRUE(generator.IsUsable());
            EXPECT_EQ(generator.GetRamSize(), 512u);
            generator.SetJumpAddress(1, 0x155);
            generator.WriteControl(0x12345678);
        }
        // Register 3 at 0x0C holds the 0 written by the reset.
        EXPECT_EQ(peek(address + 0x0C), 0u);  // register 3
        // Register 7 also takes jump-table entries, so the entry 0x9155 now replaces the RAM size
        // that was read.
        EXPECT_EQ(peek(address + 0x1C), 0x9155u);
        // Register 2 at 0x08 holds the control word.
        EXPECT_EQ(peek(address + 0x08), 0x12345678u);
        EXPECT_EQ(peek(address + 0x04), 0xFFFFFFFFu);  // register 1 is never touched
    }
}

TEST_F(DevMemWindowTest, FailuresToOpenOrMapLeaveAnUnusableDriver)
{
    const std::string missing = memory + ".missing";
    struct tsCase
    {
        std::string device;
        uint32_t address;
        std::string err;
    };
    const tsCase cases[] = {
        {missing, 0x1000, missing + ": No such file or directory\n"},
        {"/dev/null", 0x1000, "mmap: No such device\n"},
        {"/dev/null", 0x1002, "FPGA address 0x00001002 is not on a 32-bit register boundary\n"},
        // The registers of a core this close to the top would lie past the 32-bit address space.
        {"/dev/null", 0xFFFFFFF0, "FPGA address 0xFFFFFFF0 leaves no room for the core's registers below 4 GiB\n"},
        {"/dev/null", 0xFFFFFE04, "FPGA address 0xFFFFFE04 leaves no room for the core's registers below 4 GiB\n"},
        {"/dev/null", 0xFFFFFE00, "mmap: No such device\n"},  // its 128 registers end at 4 GiB exactly
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.device);
        std::unique_ptr<tcTimingGenerator> generator;
        const tsOutput output = Capture(
            [&]
            {
                generator = std::make_unique<tcTimingGenerator>(
                    std::make_unique<tcDevMemTimingCoreWindow>(c.address, c.device.c_str()));
            });
        EXPECT_EQ(output.err, c.err);
        // Every failure leaves a driver that reports itself unusable with a RAM size of 0.
        EXPECT_FALSE(generator->IsUsable());
        EXPECT_EQ(generator->GetRamSize(), 0u);
    }
}

}  // namespace

namespace
{

struct tsVerifyCase
{
    const char* what;
    std::vector<uint32_t> corrupted;  // RAM addresses whose word is changed after the load
    int status;
    std::string out;
};

std::string DifferenceLine(uint32_t aAddress, uint32_t aExpected, uint32_t aFound)
{
    // 80 bytes hold the fixed text and the three hex numbers.
    char line[80];
    std::snprintf(line, sizeof line, "Addr 0x%04X : expected 0x%08X : found 0x%08X\n", static_cast<unsigned>(aAddress),
                  static_cast<unsigned>(aExpected), static_cast<unsigned>(aFound));
    return line;
}

std::string DifferenceLines(uint32_t aFirst, uint32_t aCount)
{
    const std::vector<uint32_t> program = RepeatProgram(20);
    std::string lines;
    for (uint32_t address = aFirst; address < aFirst + aCount; ++address)
    {
        // The found word is the expected word with bit 15 flipped, the same change the verify test
        // makes to the RAM.
        lines += DifferenceLine(address, program[address], program[address] ^ 0x8000u);
    }
    return lines;
}

TEST_F(CoreCommandTest, VerifyComparesTheProgramWithTheRamAndReportsEachDifference)
{
    // Every address of the 20-word program, for the case that corrupts all of them.
    std::vector<uint32_t> all(20);
    for (uint32_t i = 0; i < 20; ++i)
    {
        all[i] = i;
    }
    const tsVerifyCase cases[] = {
        {"all match", {}, 0, "20 words verified\n"},
        {"one word", {7}, 1, DifferenceLines(7, 1) + "1 of 20 words differ\n"},
        {"first and last", {0, 19}, 1, DifferenceLines(0, 1) + DifferenceLines(19, 1) + "2 of 20 words differ\n"},
        {"more than are listed", all, 1, DifferenceLines(0, 16) + "20 of 20 words differ\n"},
    };
    writeRecord(twentyWordRecord());
    for (const tsVerifyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The program is reloaded on each pass, which undoes the previous case's corruption.
        Capture([&] { ASSERT_EQ(RunLoadCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()), 0); });
        for (const uint32_t address : c.corrupted)
        {
            // XOR with 0x8000 flips bit 15, the change DifferenceLines expects.
            core.ram()[address] ^= 0x8000u;
        }
        core.ram()[20] = 0x12345678;  // beyond the program: not compared
        // Clears the load's traffic so the counts below belong to the verify alone.
        core.clearAccesses();
        int status = -2;
        const tsOutput output =
            Capture([&] { status = RunVerifyCommand(kCoreAddress, recordPath.c_str(), DefaultDataFields()); });
        // The status is 0 when every word matches and 1 when any word differs.
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(output.err, "");
        // One address write, then one read per program word.
        EXPECT_EQ(core.count(W, 5), 1u);
        EXPECT_EQ(core.count(R, 6), 20u);
        EXPECT_EQ(core.count(W, 6), 0u) << "verify never writes the RAM";
    }
}

TEST_F(CoreCommandTest, VerifyFailsWhenTheFileOrTheCoreCannotBeRead)
{
    struct tsCase
    {
        const char* what;
        bool usable;
        uint32_t programLength;
        std::string err;
    };
    const tsCase cases[] = {
        {"unusable core", false, 20, ""},
        {"missing file", true, 20, "VerifyCompiledTimingFile not able to open " + recordPath + ".missing\n"},
        {"longer than the RAM", true, 513, "VerifyCompiledTimingFile program length 513 exceeds RAM size 512\n"},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        usable = c.usable;
        tsDefaultRecord record = twentyWordRecord();
        record.programLength = c.programLength;
        writeRecord(record);
        // Only the missing-file case points at a path that does not exist.
        const std::string path = c.err.find("missing") != std::string::npos ? recordPath + ".missing" : recordPath;
        core.clearAccesses();
        int status = 0;
        const tsOutput output =
            Capture([&] { status = RunVerifyCommand(kCoreAddress, path.c_str(), DefaultDataFields()); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, c.err);
        // No case reads a single RAM word.
        EXPECT_EQ(core.count(R, 6), 0u);
    }
}

}  // namespace
