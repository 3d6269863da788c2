// Tests of compiled timing files: writing the model to a file or buffer and reading it back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "seqforge/timing_compiler.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/output_test_support.h"
#include "tests/support/captured_streams.h"

using output_test::ByteSum;
using output_test::CaptureMessage;
using output_test::gMessages;
using output_test::kFixtures;
using output_test::LittleEndianAt;
using output_test::ReadBytes;
using output_test::tcScratchDir;

namespace
{

// Exports Addr1 to Addr4 for the built-in description, two opcodes, variables and a string variable.
const char* const kExportSource = "#name Export\n"
                                  "#version 0x0102\n"
                                  "#clock 10\n"
                                  "#var Gain 37\n"
                                  "#var Ratio f1.5\n"
                                  "#stringvar Label abcdef\n"
                                  "0000000000000001 start: set 100\n"
                                  "0000000000000011 Addr1: seta 4\n"
                                  "0000000000000010 Addr2: loopa Addr2\n"
                                  "x Addr3: waitt 2 R\n"
                                  "1111000011110000 Addr4: jump start\n"
                                  "#opcodes\n"
                                  "Addr2\n"
                                  "Addr3\n"
                                  "#address\n"
                                  "Addr1\n"
                                  "Addr2\n"
                                  "Addr3\n"
                                  "Addr4\n";

// Every kind of field a description file can name, on the source above.
std::unique_ptr<tcDataFieldList> FullDescription()
{
    // Field sizes follow the test that sums them: 2 + 2 for the two versions, 12 for the name,
    // 4096 for the program, 4 for each of the six symbol words, 8 for the string variable, 4 + 4
    // for length and checksum and 2 of pad, 4154 bytes in all. A length is passed only for the
    // name, the string variable and the pad.
    auto list = std::make_unique<tcDataFieldList>();
    list->append(eeFieldMessageVersion, nullptr, 0);
    list->append(eeFieldTimingVersion, nullptr, 0);
    list->append(eeFieldName, nullptr, 12);
    list->append(eeFieldProgram, nullptr, 0);
    list->append(eeFieldOpcode, "Addr2", 0);
    list->append(eeFieldOpcode, "Addr3", 0);
    list->append(eeFieldAddress, "Addr1", 0);
    list->append(eeFieldAddress, "Addr4", 0);
    list->append(eeFieldVariable, "Gain", 0);
    list->append(eeFieldVariable, "Ratio", 0);
    list->append(eeFieldStringVar, "Label", 8);
    list->append(eeFieldProgramLength, nullptr, 0);
    list->append(eeFieldChecksum, nullptr, 0);
    list->append(eeFieldPad, nullptr, 2);
    // terminate closes the list with its end marker, the eeFieldTerminate entry that the
    // hand-built array further down also ends with.
    list->terminate();
    return list;
}

// Each test gets a fresh compiler whose messages go to CaptureMessage and so land in gMessages,
// plus its own scratch directory.
class CompiledFile : public testing::Test
{
protected:
    // gMessages is shared between tests, so it is cleared to let each test see only its own
    // messages.
    void SetUp() override { output_test::ClearMessages(); }

    // Compiles the source, writes the file and returns its bytes.
    std::vector<std::uint8_t> writeFile(const std::string& aSource, const tsDataField* aFields)
    {
        // The return value of CompileSource is ignored here; tests that care about compile errors
        // call it themselves.
        output_test::CompileSource(mCompiler, mScratch, aSource, aFields);
        const std::string path = mScratch.path("out.ctf");
        mCompiler.GenerateOutputFile(path.c_str(), aFields);
        // The file is read back from disk, so tests compare what was actually written.
        return ReadBytes(path);
    }

    // Encodes the model into a buffer of exactly the record's size.
    std::vector<std::uint8_t> encode(const tsDataField* aFields)
    {
        // GetFieldValue with no data gives the record's size for this description;
        // EncodeOutputData must fill a buffer of exactly that size and return 0.
        std::vector<std::uint8_t> buffer(static_cast<size_t>(GetFieldValue("compilesize", nullptr, nullptr, aFields)));
        EXPECT_EQ(mCompiler.EncodeOutputData(buffer.data(), static_cast<std::uint32_t>(buffer.size()), aFields), 0);
        return buffer;
    }

    tcTimingCompiler mCompiler{CaptureMessage};
    tcScratchDir mScratch;
};

std::vector<std::uint8_t> Bytes(const std::string& aText)
{
    return std::vector<std::uint8_t>(aText.begin(), aText.end());
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& aBytes, size_t aOffset, size_t aCount)
{
    // Copies the half-open range of aCount bytes starting at aOffset; callers keep it inside
    // aBytes.
    return std::vector<std::uint8_t>(aBytes.begin() + static_cast<std::ptrdiff_t>(aOffset),
                                     aBytes.begin() + static_cast<std::ptrdiff_t>(aOffset + aCount));
}

TEST_F(CompiledFile, DefaultDescriptionLayout)
{
    // The built-in description is used on a source that defines all four addresses, so no Missing
    // message may appear.
    const std::vector<std::uint8_t> file = writeFile(kExportSource, DefaultDataFields());
    EXPECT_EQ(gMessages.find("Missing"), std::string::npos) << gMessages;
    EXPECT_NE(gMessages.find("\nGenerating output file: <" + mScratch.path("out.ctf") + ">\n"), std::string::npos);
    ASSERT_EQ(file.size(), kDefaultRecordSize);
    EXPECT_EQ(LittleEndianAt(file, 0, 2), 0u);
    EXPECT_EQ(LittleEndianAt(file, kDefaultTimingVersionOffset, 2), 0x0102u);
    const auto programWord = [&](std::uint32_t aIndex)
    { return LittleEndianAt(file, kDefaultProgramOffset + 4 * aIndex); };
    // Only the five compiled lines have their own words; every entry after them, up to the last,
    // holds kEmptyProgramWord.
    EXPECT_EQ(programWord(0), 0x10090001u);
    EXPECT_EQ(programWord(3), 0x88050000u);
    EXPECT_EQ(programWord(4), 0x0400F0F0u);
    EXPECT_EQ(programWord(5), kEmptyProgramWord);
    EXPECT_EQ(programWord(kDefaultProgramWords - 1), kEmptyProgramWord);
    // start is entry 0 and Addr1 to Addr4 label entries 1 to 4, so address slot i holds i + 1.
    for (std::uint32_t i = 0; i < kDefaultAddresses; ++i)
    {
        EXPECT_EQ(LittleEndianAt(file, kDefaultAddressOffset + 4 * i), i + 1) << "Addr" << i + 1;
    }
    // Five source lines give a program length of 5.
    EXPECT_EQ(LittleEndianAt(file, kDefaultProgramLengthOffset), 5u);
    // The name is padded with NUL bytes to the field's length: "Export" has six characters,
    // followed by kDefaultNameLength - 6 zeros.
    EXPECT_EQ(Slice(file, kDefaultNameOffset, kDefaultNameLength),
              Bytes(std::string("Export") + std::string(kDefaultNameLength - 6, '\0')));
    // The stored checksum equals ByteSum over the bytes before the checksum's own offset.
    EXPECT_EQ(LittleEndianAt(file, kDefaultChecksumOffset), ByteSum(file, kDefaultChecksumOffset));

    // GetFieldValue reads the same values back from the raw bytes through the description.
    EXPECT_EQ(GetFieldValue("programlength", nullptr, file.data(), DefaultDataFields()), 5);
    EXPECT_EQ(GetFieldValue("address", "Addr3", file.data(), DefaultDataFields()), 3);
}

TEST_F(CompiledFile, MissingAddressesAreReportedTwiceAndKeepTheLayout)
{
    const std::string source = "0000000000000001 start: set 100\n";
    // CompileSource returns 4 here, matching the four addresses that the default description names
    // and the source lacks.
    EXPECT_EQ(output_test::CompileSource(mCompiler, mScratch, source, DefaultDataFields()), 4);
    const int errorsAfterCompile = mCompiler.errorCount();
    const std::string path = mScratch.path("out.ctf");
    mCompiler.GenerateOutputFile(path.c_str(), DefaultDataFields());
    // Generating the file reports the missing addresses again but counts no further errors.
    EXPECT_EQ(mCompiler.errorCount(), errorsAfterCompile);

    for (const char* name : {"Addr1", "Addr2", "Addr3", "Addr4"})
    {
        const std::string message = std::string("Missing Address <") + name + ">\n";
        // Each message must appear a second time after its first occurrence: once from compiling
        // and once from generating.
        const size_t first = gMessages.find(message);
        ASSERT_NE(first, std::string::npos) << name;
        EXPECT_NE(gMessages.find(message, first + 1), std::string::npos) << name;
    }
    const std::vector<std::uint8_t> file = ReadBytes(path);
    ASSERT_EQ(file.size(), kDefaultRecordSize);
    // The missing addresses are written as zeros, and the layout stays that of the full record.
    EXPECT_EQ(Slice(file, kDefaultAddressOffset, 4 * kDefaultAddresses),
              std::vector<std::uint8_t>(4 * kDefaultAddresses, 0));
    // One source line gives a program length of 1.
    EXPECT_EQ(LittleEndianAt(file, kDefaultProgramLengthOffset), 1u);
    EXPECT_EQ(LittleEndianAt(file, kDefaultChecksumOffset), ByteSum(file, kDefaultChecksumOffset));
}

TEST_F(CompiledFile, MissingSymbolsOfEveryKindWriteZeros)
{
    tcDataFieldList fields;
    fields.append(eeFieldOpcode, "nope", 0);
    fields.append(eeFieldAddress, "nope", 0);
    fields.append(eeFieldVariable, "nope", 0);
    fields.append(eeFieldStringVar, "nope", 5);
    fields.terminate();
    // The source defines no symbols at all, so each of the four lookups misses.
    const std::vector<std::uint8_t> file = writeFile("#clock 10\n", fields.fields());
    // At generation, missing symbols give messages in field order but no errors.
    EXPECT_EQ(mCompiler.errorCount(), 0);
    EXPECT_NE(gMessages.find("Missing OpCode <nope>\n"
                             "Missing Address <nope>\n"
                             "Missing Variable <nope>\n"
                             "Missing String Variable <nope>\n"),
              std::string::npos)
        << gMessages;
    // Each missing symbol writes zeros of its field's size: 4 each for the opcode, address and
    // variable and 5 for the string variable, 17 bytes.
    EXPECT_EQ(file, std::vector<std::uint8_t>(17, 0));
}

TEST_F(CompiledFile, DescriptionFileWithPadBeforeProgram)
{
    // The description comes from a fixture file; the checks below show it lays out a 4-byte field,
    // 3 bytes of pad, the 4096-byte program and a checksum.
    const auto fields = BuildDataFieldsFromDescFile((kFixtures + "/desc_pad_checksum.txt").c_str());
    ASSERT_NE(fields, nullptr);
    const std::vector<std::uint8_t> file = writeFile("0000000000000000 set 10\n"
                                                     "0000000000000101 start: seta 3\n"
                                                     "#opcodes\n"
                                                     "start\n",
                                                     fields->fields());
    // 4 + 3 + 4096 + 4 = 4107 bytes.
    ASSERT_EQ(file.size(), 4107u);
    EXPECT_EQ(LittleEndianAt(file, 0), 0x20030005u);
    EXPECT_EQ(Slice(file, 4, 3), std::vector<std::uint8_t>(3, 0));
    // The program starts at offset 7, right after the pad, with entry 0's word.
    EXPECT_EQ(LittleEndianAt(file, 7), 0x10090000u);
    // The checksum sits at 4103 = 7 + 4096 and covers every byte before it.
    EXPECT_EQ(LittleEndianAt(file, 4103), ByteSum(file, 4103));
}

TEST_F(CompiledFile, NameAndStringVariableFieldsAreCutOrFilled)
{
    struct tsCase
    {
        const char* source;
        teFieldType type;
        std::uint32_t length;
        std::string inFile;
        std::string inMemory;
    };
    // File and memory differ only when a string variable is longer than its field. The file takes
    // the first four characters, while the encoded buffer keeps its last byte for a NUL, giving
    // "abc" and 0. Shorter values are NUL-filled in both, and a length of 0 writes nothing.
    const tsCase cases[] = {
        {"#name ab\n", eeFieldName, 8, std::string("ab\0\0\0\0\0\0", 8), std::string("ab\0\0\0\0\0\0", 8)},
        {"#name abcdefghij\n", eeFieldName, 8, "abcdefgh", "abcdefgh"},
        {"#stringvar Label abcdef\n", eeFieldStringVar, 4, "abcd", std::string("abc\0", 4)},
        {"#stringvar Label ab\n", eeFieldStringVar, 4, std::string("ab\0\0", 4), std::string("ab\0\0", 4)},
        {"#stringvar Label abcd\n", eeFieldStringVar, 0, "", ""},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.source);
        tcDataFieldList fields;
        // A string variable field needs the variable's name to find its value; the name field
        // takes none.
        fields.append(c.type, c.type == eeFieldStringVar ? "Label" : nullptr, c.length);
        fields.terminate();
        EXPECT_EQ(writeFile(c.source, fields.fields()), Bytes(c.inFile));
        EXPECT_EQ(encode(fields.fields()), Bytes(c.inMemory));
    }
}

TEST_F(CompiledFile, EncodedRecordEqualsTheFile)
{
    const auto fields = FullDescription();
    const std::vector<std::uint8_t> file = writeFile(kExportSource, fields->fields());
    // This is the same sum as in FullDescription, 4154 bytes.
    ASSERT_EQ(file.size(), 2u + 2 + 12 + 4096 + 4 * 6 + 8 + 4 + 4 + 2);
    // Encoding into memory gives, byte for byte, what the file holds.
    EXPECT_EQ(encode(fields->fields()), file);
    // The string variable begins after the 16 header bytes, the 4096-byte program and 24 bytes of
    // symbol words, at offset 4136. It is "abcdef" padded with two NULs to its 8 bytes.
    EXPECT_EQ(Slice(file, 16 + 4096 + 24, 8), Bytes(std::string("abcdef\0\0", 8)));
}

TEST_F(CompiledFile, EncodeStopsBeforeTheFieldThatDoesNotFit)
{
    const auto fields = FullDescription();
    const std::vector<std::uint8_t> file = writeFile(kExportSource, fields->fields());
    // The last field (pad 2) no longer fits; everything before it is written, nothing beyond the capacity.
    std::vector<std::uint8_t> buffer(file.size() + 8, 0xEE);
    output_test::ClearMessages();
    // A capacity of file.size() - 1 = 4153 leaves no room for the 2-byte pad that starts at 4152.
    EXPECT_EQ(mCompiler.EncodeOutputData(buffer.data(), static_cast<std::uint32_t>(file.size() - 1), fields->fields()),
              -1);
    EXPECT_EQ(gMessages, "Not Enough Memory for Timing File\n");
    // Every field before the pad matches the file; the pad's two bytes and the 8 spare bytes keep
    // 0xEE.
    EXPECT_EQ(Slice(buffer, 0, file.size() - 2), Slice(file, 0, file.size() - 2));
    EXPECT_EQ(Slice(buffer, file.size() - 2, 10), std::vector<std::uint8_t>(10, 0xEE));

    // A description file can claim any length; the check comes before a single byte is written.
    tcDataFieldList huge;
    huge.append(eeFieldPad, nullptr, UINT32_MAX);
    huge.terminate();
    std::vector<std::uint8_t> small(16, 0xEE);
    EXPECT_EQ(mCompiler.EncodeOutputData(small.data(), static_cast<std::uint32_t>(small.size()), huge.fields()), -1);
    EXPECT_EQ(small, std::vector<std::uint8_t>(16, 0xEE));
}

TEST_F(CompiledFile, WithoutDescriptionNothingIsWritten)
{
    const std::string path = mScratch.path("none.ctf");
    // The null-description messages go straight to stderr, not through the message callback, so
    // they are caught with tcCapturedStreams.
    tcCapturedStreams streams;
    mCompiler.GenerateOutputFile(path.c_str(), nullptr);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(mCompiler.EncodeOutputData(buffer, sizeof buffer, nullptr), -1);
    // The streams are finished before their text is read.
    streams.finish();
    EXPECT_EQ(streams.err(), "GenerateOutputFile apDataFields was null\nEncodeOutputData apDataFields was null\n");
    // No file is created when there is no description.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CompiledFile, DefaultFileNameComesFromTheModelName)
{
    output_test::CompileSource(mCompiler, mScratch, "#name ctfDefaultName\n");
    // With a null path, the file name is built from the model name as "Timing" + name + "Pgm.bin",
    // in the current directory.
    const std::string expected = "TimingctfDefaultNamePgm.bin";
    // Removing the file before and after the run means a file from another run neither passes the
    // test nor stays behind.
    std::filesystem::remove(expected);
    mCompiler.GenerateOutputFile(nullptr, DefaultDataFields());
    const std::vector<std::uint8_t> file = ReadBytes(expected);
    std::filesystem::remove(expected);
    EXPECT_EQ(file.size(), kDefaultRecordSize);
    EXPECT_NE(gMessages.find("\nGenerating output file: <" + expected + ">\n"), std::string::npos);
}

TEST_F(CompiledFile, UnwritablePathIsAnError)
{
    // The directory does not exist, so opening the output fails.
    const std::string path = mScratch.path("no_such_dir/out.ctf");
    mCompiler.GenerateOutputFile(path.c_str(), DefaultDataFields());
    EXPECT_EQ(gMessages, "Unable to open file <" + path + ">\n");
    // The failed open counts as exactly one error.
    EXPECT_EQ(mCompiler.errorCount(), 1);
}

TEST_F(CompiledFile, ReadingBackRestoresTheModel)
{
    const auto fields = FullDescription();
    const std::vector<std::uint8_t> file = writeFile(kExportSource, fields->fields());
    const std::string path = mScratch.path("out.ctf");

    // The same record, read once from the file and once from memory.
    tcTimingCompiler fromFile(CaptureMessage);
    tcTimingCompiler fromMemory(CaptureMessage);
    // ReadCompiledFile and DecodeOutputData both return 0 on success and must fill the model the
    // same way.
    ASSERT_EQ(fromFile.ReadCompiledFile(path.c_str(), fields->fields()), 0);
    ASSERT_EQ(fromMemory.DecodeOutputData(file.data(), fields->fields()), 0);
    for (const tcTimingCompiler* read : {&fromFile, &fromMemory})
    {
        EXPECT_EQ(read->errorCount(), 0);
        EXPECT_STREQ(read->name(), "Export");
        EXPECT_EQ(read->timingVersion(), 0x0102);
        EXPECT_EQ(read->messageVersion(), 0);
        EXPECT_EQ(read->programLength(), 5);
        for (int i = 0; i < timing::kProgramCapacity; ++i)
        {
            // Each of the kProgramCapacity words matches the writer's, and each opcode is derived
            // from its word with microcode::opcodeOf.
            ASSERT_EQ(read->entry(i).word, mCompiler.entry(i).word) << "entry " << i;
            EXPECT_EQ(read->entry(i).opcode, microcode::opcodeOf(mCompiler.entry(i).word)) << "entry " << i;
        }
        // The operand field goes into both argument and resolved target; labels are not in the file.
        EXPECT_EQ(read->entry(2).opcode, LOOPA);
        EXPECT_EQ(read->entry(2).argument, 2);
        EXPECT_EQ(read->entry(2).resolvedTarget, 2);
        EXPECT_EQ(read->entry(3).keep, 1);
        EXPECT_EQ(read->entry(4).vector, 0xF0F0u);
        EXPECT_EQ(read->entry(4).argument, 1024);
        EXPECT_EQ(read->entry(2).label, "");

        // Only the symbols the description names come back: the opcode slots hold Addr2 and Addr3
        // with their entries 2 and 3, and the address slots only Addr1 and Addr4.
        EXPECT_STREQ(read->opcodeName(0), "Addr2");
        EXPECT_EQ(read->opcodeValue(0), 2);
        EXPECT_STREQ(read->opcodeName(1), "Addr3");
        EXPECT_EQ(read->opcodeValue(1), 3);
        EXPECT_STREQ(read->addressName(0), "Addr1");
        EXPECT_EQ(read->addressValue(0), 1);
        EXPECT_STREQ(read->addressName(1), "Addr4");
        EXPECT_EQ(read->addressValue(1), 4);
        EXPECT_EQ(read->GetVariable("Gain"), 37);
        EXPECT_FLOAT_EQ(read->GetVariableFloat("Ratio"), 1.5f);
        EXPECT_STREQ(read->GetStringVariable("Label"), "abcdef");
    }
}

// A program that holds the word 0x20040000 at entries 1 and 3 and nowhere else.
std::vector<std::uint8_t> ProgramImage()
{
    // Builds kProgramCapacity words of four bytes each, low byte first.
    std::vector<std::uint8_t> image;
    for (int i = 0; i < timing::kProgramCapacity; ++i)
    {
        const std::uint32_t word = (i == 1 || i == 3) ? 0x20040000u : 0xA0000000u;
        for (int b = 0; b < 4; ++b)
        {
            image.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
    }
    return image;
}

// Appends aWord in the same low-byte-first order as ProgramImage.
void AppendWord(std::vector<std::uint8_t>& aImage, std::uint32_t aWord)
{
    for (int b = 0; b < 4; ++b)
    {
        aImage.push_back(static_cast<std::uint8_t>(aWord >> (8 * b)));
    }
}

TEST_F(CompiledFile, DecodeFindsOpcodesByWordAndFillsDataBlocks)
{
    char twice[] = "Twice";
    char absent[] = "Absent";
    std::uint8_t block[3] = {};
    // The description has the program, two opcodes, a 2-byte data block without a buffer, a 3-byte
    // block that decodes into block, and the program length.
    const tsDataField fields[] = {
        {eeFieldProgram, nullptr, nullptr, 0},   {eeFieldOpcode, twice, nullptr, 0},
        {eeFieldOpcode, absent, nullptr, 0},     {eeFieldDataBlock, nullptr, nullptr, 2},
        {eeFieldDataBlock, nullptr, block, 3},   {eeFieldProgramLength, nullptr, nullptr, 0},
        {eeFieldTerminate, nullptr, nullptr, 0},
    };
    // The image follows the fields in order: the program, the word for Twice, a word no entry
    // holds for Absent, 9 9 for the bufferless block, 1 2 3 for block, and 5000 as the length.
    std::vector<std::uint8_t> image = ProgramImage();
    AppendWord(image, 0x20040000u);
    AppendWord(image, 0x12345678u);
    image.insert(image.end(), {9, 9, 1, 2, 3});
    AppendWord(image, 5000);

    ASSERT_EQ(mCompiler.DecodeOutputData(image.data(), fields), 0);
    // The last entry with the word wins; a word in no entry gives 0, which leaves the slot free.
    EXPECT_STREQ(mCompiler.opcodeName(0), "Twice");
    // Entries 1 and 3 both hold 0x20040000, and 3 is the later one.
    EXPECT_EQ(mCompiler.opcodeValue(0), 3);
    EXPECT_STREQ(mCompiler.opcodeName(1), "Absent");
    EXPECT_EQ(mCompiler.opcodeValue(1), 0);
    // The bufferless block's bytes are skipped; the second block receives 1, 2, 3.
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 3), (std::vector<std::uint8_t>{1, 2, 3}));
    // A length of 5000, beyond the capacity, reads back as kProgramCapacity.
    EXPECT_EQ(mCompiler.programLength(), timing::kProgramCapacity);

    // The block's bytes are written from its buffer; one without a buffer writes zeros.
    std::vector<std::uint8_t> encoded(image.size());
    ASSERT_EQ(mCompiler.EncodeOutputData(encoded.data(), static_cast<std::uint32_t>(encoded.size()), fields), 0);
    // After the 4096-byte program and the two opcode words, at offset 4104, the first block writes
    // 0, 0 and the second writes its buffer.
    EXPECT_EQ(Slice(encoded, 4096 + 8, 5), (std::vector<std::uint8_t>{0, 0, 1, 2, 3}));
}

TEST_F(CompiledFile, DecodeDropsSymbolsBeyondTheTables)
{
    // The count is one more than the tables hold, for both variables and addresses.
    constexpr int kFields = timing::kTableSlots + 1;
    tcDataFieldList fields;
    std::vector<std::uint8_t> image;
    // Fields alternate variable and address; variable i has value i and address i has value i + 1.
    for (int i = 0; i < kFields; ++i)
    {
        fields.append(eeFieldVariable, ("v" + std::to_string(i)).c_str(), 0);
        fields.append(eeFieldAddress, ("a" + std::to_string(i)).c_str(), 0);
        AppendWord(image, static_cast<std::uint32_t>(i));
        AppendWord(image, static_cast<std::uint32_t>(i + 1));
    }
    fields.append(eeFieldTimingVersion, nullptr, 0);
    fields.terminate();
    // Two bytes, low byte first, give the timing version that follows all the dropped fields.
    image.insert(image.end(), {0x34, 0x12});

    ASSERT_EQ(mCompiler.DecodeOutputData(image.data(), fields.fields()), 0);
    // The last slot, kTableSlots - 1, holds v1023, so the pair with index 1024 is the one dropped.
    EXPECT_STREQ(mCompiler.variableName(timing::kTableSlots - 1), "v1023");
    EXPECT_EQ(mCompiler.variableValue(timing::kTableSlots - 1), 1023u);
    // Dropped names cannot be found: FindVariable and FindAddress return -1.
    EXPECT_EQ(mCompiler.FindVariable("v1024"), -1);
    EXPECT_STREQ(mCompiler.addressName(timing::kTableSlots - 1), "a1023");
    EXPECT_EQ(mCompiler.FindAddress("a1024"), -1);
    // The walk goes on past the dropped fields.
    EXPECT_EQ(mCompiler.timingVersion(), 0x1234);
}

TEST_F(CompiledFile, ReadsAnEmptyFileWhoseDescriptionHasOnlyEmptyTextFields)
{
    // A record of no bytes: the image read from the file is empty, and its text fields take nothing from it.
    tcDataFieldList fields;
    fields.append(eeFieldName, nullptr, 0);
    fields.append(eeFieldStringVar, "Label", 0);
    fields.terminate();
    const std::string path = mScratch.path("empty.ctf");
    // The file holds no bytes at all.
    output_test::WriteFile(path, "");

    ASSERT_EQ(mCompiler.ReadCompiledFile(path.c_str(), fields.fields()), 0);
    EXPECT_EQ(mCompiler.errorCount(), 0);
    // A zero-length name field gives an empty name.
    EXPECT_STREQ(mCompiler.name(), "");
    // The string variable is still entered into the table, with an empty value.
    const int slot = mCompiler.FindStringVariable("Label");
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(mCompiler.stringVariableValue(slot), "");
}

TEST_F(CompiledFile, ReadRefusesMissingAndShortFiles)
{
    const std::string missing = mScratch.path("missing.ctf");
    const std::string shortFile = mScratch.path("short.ctf");
    // A hundred bytes, too few for the default record.
    output_test::WriteFile(shortFile, std::string(100, '\x01'));
    for (const auto& [path, message] : {std::pair{missing, "Unable to open file <" + missing + ">\n"},
                                        std::pair{shortFile, "Unable to read file <" + shortFile + ">\n"}})
    {
        SCOPED_TRACE(path);
        tcTimingCompiler compiler(CaptureMessage);
        // The compile gives the model content, so the checks below show it was reset rather than
        // left as it was.
        output_test::CompileSource(compiler, mScratch, kExportSource);
        // Messages from compiling are cleared, so only the read's message is compared.
        output_test::ClearMessages();
        EXPECT_EQ(compiler.ReadCompiledFile(path.c_str(), DefaultDataFields()), -1);
        EXPECT_EQ(gMessages, message);
        // The failed read counts exactly one error.
        EXPECT_EQ(compiler.errorCount(), 1);
        // The model was reset and nothing of the file taken.
        EXPECT_STREQ(compiler.name(), "noname");
        EXPECT_EQ(compiler.programLength(), 0);
        EXPECT_EQ(compiler.entry(0).word, 0u);
    }
}

}  // namespace
