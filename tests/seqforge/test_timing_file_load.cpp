// Tests of loading a compiled timing file into the emulated core: what is written and printed, the files and
// output descriptions that are refused before the RAM is touched, and the names a load makes known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "seqforge/little_endian.h"
#include "tests/seqforge/timing_generator_fixture.h"

namespace
{

using namespace timing_test;

// Prefix of each loader message that the tests below build.
constexpr const char* kLoader = "LoadCompiledTimingFile";

// Refusal text for a file holding fewer than kDefaultRecordSize bytes, naming how many were read.
std::string ShortFileMessage(std::uint64_t aBytesRead)
{
    return std::string(kLoader) + "Files size " + std::to_string(aBytesRead) + " did not match expected size " +
           std::to_string(kDefaultRecordSize) + "\n";
}

// Refusal text for a program length above the word count of the description's program field.
std::string LongerThanFieldMessage(std::uint32_t aProgramLength, std::uint32_t aFieldWords)
{
    return std::string(kLoader) + " program length " + std::to_string(aProgramLength) + " exceeds the " +
           std::to_string(aFieldWords) + " words of the program field\n";
}

TEST_F(TimingGeneratorTest, LoadWritesTheProgramAfterOneAddressWriteAndPrintsNamesAndListing)
{
    writeRecord(twentyWordRecord());
    int result = -2;
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()); });
    EXPECT_EQ(result, 0);
    // Spelt out once: addresses print in decimal, the one above 2^31 unsigned; other tests use RecordAddressNames().
    EXPECT_EQ(output.out, "address Addr1 assigned to 1\n"
                          "address Addr2 assigned to 7\n"
                          "address Addr3 assigned to 33\n"
                          "address Addr4 assigned to 4000000000\n");
    // Names go to standard output and the listing to standard error. The listing covers only the
    // kRecordWords program words.
    EXPECT_EQ(output.err, RepeatListing(kRecordWords));

    const std::vector<std::uint32_t> program = RepeatProgram(kRecordWords);
    // One address write to 0, then one data write per program word, with no clearing and no
    // jump-table writes.
    EXPECT_EQ(core.accesses(), Concat({{W, reg::kRamAddress, 0}}, DataWrites(program))) << Describe(core.accesses());
    EXPECT_EQ(core.count(W, reg::kRamAddress), 1u);
    EXPECT_EQ(core.count(W, reg::kRamData), kRecordWords);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), core.ram().begin()));
    // The word after the program stays 0, since only programLength words are written, not the
    // whole program field.
    EXPECT_EQ(core.ram()[kRecordWords], 0u);

    // Loaded names stay known for later lookups. Addr3 is 33, so SetJumpLabel at position 1 writes
    // 0x8000 + 0x1000 + 0x21 = 0x9021.
    EXPECT_EQ(driver().GetJumpAddress("Addr4"), kRecordAddresses[3]);
    core.clearAccesses();
    driver().SetJumpLabel(1, "Addr3");
    EXPECT_EQ(core.writesTo(reg::kJumpTable), std::vector<std::uint32_t>{0x9021});
}

// The print flag governs only the listing. The address names still reach standard output, and
// standard error stays empty.
TEST_F(TimingGeneratorTest, LoadWithoutPrintingStillNamesTheAddresses)
{
    writeRecord(twentyWordRecord());
    const tsOutput output =
        Capture([&] { driver().LoadCompiledTimingFile(recordPath.c_str(), false, DefaultDataFields()); });
    EXPECT_NE(output.out.find("address Addr1 assigned to 1\n"), std::string::npos);
    EXPECT_EQ(output.err, "");
}

TEST_F(TimingGeneratorTest, LoadFillsTheWholeRamAndAcceptsAnEmptyProgramAndTrailingBytes)
{
    // A program of kRamWords words fills the RAM exactly, the largest load the core accepts.
    tsDefaultRecord record = twentyWordRecord();
    record.program = RepeatProgram(kRamWords);
    record.programLength = kRamWords;
    writeRecord(record);
    int result = -2;
    Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), false, DefaultDataFields()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(core.ram(), record.program);

    core.clearAccesses();
    // Second load: length 0, with ten 0xEE bytes past the record. The file then holds 4166 bytes
    // against the 4156 the description lays out, which only draws a warning.
    record.programLength = 0;
    std::vector<std::uint8_t> bytes = EncodeDefaultRecord(record);
    bytes.resize(bytes.size() + 10, 0xEE);
    WriteBytes(recordPath.c_str(), bytes);
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(output.err, "Warning: " + recordPath +
                              " holds 4166 bytes, but the output description lays out 4156: was it written with "
                              "another description (-d)?\n");
    // A length of 0 still writes the RAM address once, then no data.
    EXPECT_EQ(core.accesses(), (std::vector<Access>{{W, reg::kRamAddress, 0}})) << Describe(core.accesses());
}

TEST_F(TimingGeneratorTest, LoadWarnsOfAWrongChecksumBeforeTheCoreIsWritten)
{
    std::vector<std::uint8_t> bytes = EncodeDefaultRecord(twentyWordRecord());
    const std::uint32_t good = ReadLittleEndian32(bytes.data() + kDefaultChecksumOffset);
    bytes[kDefaultChecksumOffset] ^= 0x01;  // one bit of the stored sum
    WriteBytes(recordPath, bytes);
    int result = -2;
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()); });
    // Still loaded, as the file may be sound; the warning comes first, the listing of what was written after it.
    EXPECT_EQ(result, 0);
    // The warning gives the stored value, good ^ 1, first and the sum computed from the file's
    // bytes, good, second.
    char warning[160];
    std::snprintf(warning, sizeof warning, ": checksum 0x%08X differs from the sum 0x%08X of the bytes before it\n",
                  good ^ 0x01u, good);
    EXPECT_EQ(output.err, "Warning: " + recordPath + warning + RepeatListing(kRecordWords));
    // Every program word is still written after the warning.
    EXPECT_EQ(core.count(W, reg::kRamData), kRecordWords);
}

// Refusals after which the RAM is untouched: what is in the file, the RAM, and what the loader says.
struct tsRefusalCase
{
    // Used as the test name's suffix by the generator passed to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    std::uint32_t ramWords;
    std::uint32_t programLength;
    // Length the encoded record is cut to before it is written out.
    size_t fileBytes;
    std::string out;
    std::string err;
};

class LoadRefusalTest : public TimingGeneratorTest, public testing::WithParamInterface<tsRefusalCase>
{
protected:
    // Each case sizes the emulated RAM itself, so LongerThanRam can have a RAM one word shorter
    // than the program.
    LoadRefusalTest()
        : TimingGeneratorTest(GetParam().ramWords)
    {
    }
};

TEST_P(LoadRefusalTest, WritesNothingAndFails)
{
    const tsRefusalCase& c = GetParam();
    tsDefaultRecord record = twentyWordRecord();
    record.programLength = c.programLength;
    std::vector<std::uint8_t> bytes = EncodeDefaultRecord(record);
    // Cutting the record makes the short-file cases. The other cases keep all kDefaultRecordSize
    // bytes.
    bytes.resize(c.fileBytes);
    WriteBytes(recordPath.c_str(), bytes);
    int result = 0;
    const tsOutput output =
        Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, DefaultDataFields()); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.out, c.out);
    EXPECT_EQ(output.err, c.err);
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

// Short files are refused before any name is printed; the length refusals come after the address
// names. LongerThanProgramField uses a RAM four times the field, so the field limit refuses, not
// the RAM. AbsurdLength exceeds both the RAM and the field, and only the field message appears.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadRefusalTest,
    testing::Values(tsRefusalCase{"ShortFile", kRamWords, kRecordWords, 100, "", ShortFileMessage(100)},
                    tsRefusalCase{"OneByteShort", kRamWords, kRecordWords, kDefaultRecordSize - 1, "",
                                  ShortFileMessage(kDefaultRecordSize - 1)},
                    tsRefusalCase{"EmptyFile", kRamWords, kRecordWords, 0, "", ShortFileMessage(0)},
                    tsRefusalCase{"LongerThanRam", kRecordWords - 1, kRecordWords, kDefaultRecordSize,
                                  RecordAddressNames(), LongerThanRamMessage(kLoader, kRecordWords, kRecordWords - 1)},
                    tsRefusalCase{"LongerThanProgramField", 4 * kDefaultProgramWords, kDefaultProgramWords + 1,
                                  kDefaultRecordSize, RecordAddressNames(),
                                  LongerThanFieldMessage(kDefaultProgramWords + 1, kDefaultProgramWords)},
                    tsRefusalCase{"AbsurdLength", kRamWords, 0xFFFFFFFF, kDefaultRecordSize, RecordAddressNames(),
                                  LongerThanFieldMessage(0xFFFFFFFF, kDefaultProgramWords)}),
    [](const testing::TestParamInfo<tsRefusalCase>& aInfo) { return std::string(aInfo.param.name); });

TEST_F(TimingGeneratorTest, LoadOfAMissingFileFailsAndForgetsTheLastFile)
{
    writeRecord(twentyWordRecord());
    Capture([&] { driver().LoadCompiledTimingFile(recordPath.c_str(), false, DefaultDataFields()); });
    core.clearAccesses();
    const std::string missing = recordPath + ".missing";
    int result = 0;
    const tsOutput output = Capture(
        [&]
        {
            result = driver().LoadCompiledTimingFile(missing.c_str(), true, DefaultDataFields());
            // The failed open also drops the names from the earlier load. Addr1 was known after
            // the first load but is now reported missing and looked up as 0.
            EXPECT_EQ(driver().GetJumpAddress("Addr1"), 0u);
        });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.err, "LoadCompiledTimingFile not able to open " + missing + "\nUnable to find JumpLabel Addr1\n");
    EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
}

// A null description is refused before the file's contents matter or the RAM is touched, with a
// message naming the file.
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
        std::uint64_t bytes;  // what the description lays out, without wrapping
    };
    // Each expected byte count is the full sum without wrapping: 3000000000, then the pad plus the
    // program field plus four, then kRecordLimitBytes plus one. Every case is above
    // kRecordLimitBytes.
    const tsCase cases[] = {
        {"one pad beyond the limit",
         {{eeFieldPad, nullptr, nullptr, 3000000000u}, {eeFieldTerminate, nullptr, nullptr, 0}},
         3000000000u},
        {"pad and program wrapping to 4094 bytes",
         {{eeFieldPad, nullptr, nullptr, 4294967290u},
          {eeFieldProgram, nullptr, nullptr, 0},
          {eeFieldProgramLength, nullptr, nullptr, 0},
          {eeFieldTerminate, nullptr, nullptr, 0}},
         4294967290u + 4 * std::uint64_t{kDefaultProgramWords} + 4},
        {"one byte beyond the limit",
         {{eeFieldPad, nullptr, nullptr, kRecordLimitBytes - 4},
          {eeFieldProgramLength, nullptr, nullptr, 0},
          {eeFieldPad, nullptr, nullptr, 1},
          {eeFieldTerminate, nullptr, nullptr, 0}},
         std::uint64_t{kRecordLimitBytes} + 1},
    };
    // A 4094-byte file whose last word is a program length of 4.
    std::vector<std::uint8_t> bytes(4094, 0);
    // The file has the size the second case's layout would wrap to, with its program length last.
    // A loader that wrapped the sum would find nothing to refuse, so only the limit check can
    // refuse it.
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
        // Each refusal comes before anything is read or named, so standard output stays empty.
        EXPECT_EQ(output.err, std::string(kLoader) + " output description lays out " + std::to_string(c.bytes) +
                                  " bytes, more than the " + std::to_string(kRecordLimitBytes) +
                                  " a compiled timing file may hold\n");
        EXPECT_TRUE(core.accesses().empty()) << Describe(core.accesses());
    }
}

TEST_F(TimingGeneratorTest, LoadWithADescriptionWithoutProgramFieldAcceptsNoProgramWords)
{
    // A description with only a program-length field lays out four bytes and a program field of
    // zero words.
    tsDataField fields[] = {{eeFieldProgramLength, nullptr, nullptr, 0}, {eeFieldTerminate, nullptr, nullptr, 0}};
    for (const std::uint32_t length : {0u, 3u})
    {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> bytes(4);
        WriteLittleEndian32(bytes.data(), length);
        WriteBytes(recordPath.c_str(), bytes);
        core.clearAccesses();
        int result = -2;
        const tsOutput output =
            Capture([&] { result = driver().LoadCompiledTimingFile(recordPath.c_str(), true, fields); });
        // Length 0 loads with a single address write. Length 3 exceeds the zero-word field and is
        // refused before any access.
        EXPECT_EQ(result, length == 0 ? 0 : -1);
        EXPECT_EQ(output.err, length == 0 ? "" : LongerThanFieldMessage(length, 0));
        EXPECT_EQ(core.accesses().size(), length == 0 ? 1u : 0u) << Describe(core.accesses());
    }
}

// A description with every kind of named field, so each map and lookup is filled from a file.
class NamedFieldsTest : public TimingGeneratorTest
{
protected:
    static constexpr std::uint32_t kStartOpcode = 0x10050003;
    static constexpr std::int32_t kGain = -42;
    static constexpr std::uint32_t kRatioBits = 0x3FC00000;  // 1.5f

    void SetUp() override
    {
        std::vector<std::uint8_t> bytes(4128);  // program length 0 at 28, program from 32
        WriteLittleEndian32(&bytes[0], kStartOpcode);
        std::memcpy(&bytes[4], "abcdefgh", 8);  // fills its field: no terminator before the next field's bytes
        WriteLittleEndian32(&bytes[12], static_cast<std::uint32_t>(kGain));
        WriteLittleEndian32(&bytes[16], kRatioBits);
        // short gets three bytes with zeros after them, so it reads back as "abc".
        std::memcpy(&bytes[20], "abc", 3);
        WriteBytes(recordPath.c_str(), bytes);
    }

    // The fields hold pointers to these buffers, so they are members that live as long as the
    // field table.
    char opcodeName[256] = "start";
    char gainName[256] = "gain";
    char ratioName[256] = "ratio";
    char shortName[256] = "short";
    char fullName[256] = "full";
    // Field order fixes the byte offsets: opcode at 0, full at 4 for 8 bytes, gain at 12, ratio at
    // 16, short at 20 for 8 bytes, the program length at 28 and the program from 32.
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
    // Variables print as the unsigned 32 bits in the file, whatever they stand for.
    const auto assigned = [](const char* apKind, const char* apName, const std::string& aValue)
    { return std::string(apKind) + " " + apName + " assigned to " + aValue + "\n"; };
    // gain prints as the 32-bit pattern of -42, which is 4294967254. ratio prints as 1069547520,
    // the bits of 1.5f.
    EXPECT_EQ(output.out,
              assigned("opcode", "start", std::to_string(kStartOpcode)) + assigned("stringvar", "full", "abcdefgh") +
                  assigned("variable", "gain", std::to_string(static_cast<std::uint32_t>(kGain))) +
                  assigned("variable", "ratio", std::to_string(kRatioBits)) + assigned("stringvar", "short", "abc"));
    EXPECT_EQ(driver().GetOpcodeWord("start"), kStartOpcode);
    // GetVariableValue returns the stored bits as the requested type, so gain reads back as -42
    // and ratio as 1.5f.
    EXPECT_EQ(driver().GetVariableValue<std::int32_t>("gain"), kGain);
    EXPECT_EQ(driver().GetVariableValue<float>("ratio"), 1.5f);
    EXPECT_EQ(driver().GetStringValue("short"), "abc");
    // full reads back as exactly eight bytes, without running into gain's bytes, so a string is
    // bounded by its field length.
    EXPECT_EQ(driver().GetStringValue("full"), "abcdefgh");
}

TEST_F(NamedFieldsTest, LookupsOfMissingNamesSayWhatIsMissingAndReturnZero)
{
    Capture([&] { driver().LoadCompiledTimingFile(recordPath.c_str(), false, fields); });
    tcTimingGenerator& generator = driver();
    const tsOutput output = Capture(
        [&]
        {
            // Each lookup searches only its own kind: gain is a variable, start an opcode and
            // short a string. Each is therefore reported missing and gives zero or an empty
            // string.
            EXPECT_EQ(generator.GetOpcodeWord("gain"), 0u);
            EXPECT_EQ(generator.GetJumpAddress("start"), 0u);
            EXPECT_EQ(generator.GetVariableValue<std::int32_t>("short"), 0);
            EXPECT_EQ(generator.GetVariableValue<float>("nothing"), 0.0f);
            EXPECT_EQ(generator.GetStringValue("gain"), "");
            generator.SetJumpLabel(0, "start");
        });
    // GetStringValue reports a miss as a Variable. SetJumpLabel reports an unknown label with its
    // own message.
    EXPECT_EQ(output.err, "Unable to find OpCode Label gain\n"
                          "Unable to find JumpLabel start\n"
                          "Unable to find Variable short\n"
                          "Unable to find Variable nothing\n"
                          "Unable to find Variable gain\n"
                          "Requested JumpLabel start was not found in timing file\n");
    // An unknown label writes nothing to the jump table.
    EXPECT_EQ(core.count(W, reg::kJumpTable), 0u);
}

}  // namespace
