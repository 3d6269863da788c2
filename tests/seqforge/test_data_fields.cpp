// Tests of output descriptions: reading description files and walking a description over a compiled image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "seqforge/data_fields.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/output_test_support.h"
#include "tests/support/captured_streams.h"

using output_test::kFixtures;
using output_test::LittleEndianAt;

namespace
{

// One expected entry of a built field list.
struct tsExpectedField
{
    teFieldType type;
    const char* name;  // nullptr: the field has no name buffer
    // Length as taken from the line's length word; 0 where the line gives none.
    std::uint32_t length;
};

// Checks only the first aExpected.size() entries of aFields, in order; every entry's data pointer
// must be null.
void ExpectFields(const tsDataField* aFields, const std::vector<tsExpectedField>& aExpected)
{
    for (size_t i = 0; i < aExpected.size(); ++i)
    {
        SCOPED_TRACE("field " + std::to_string(i));
        EXPECT_EQ(aFields[i].type, aExpected[i].type);
        if (aExpected[i].name == nullptr)
        {
            EXPECT_EQ(aFields[i].name, nullptr);
        }
        else
        {
            // ASSERT ends this field's checks before EXPECT_STREQ could read a null name.
            ASSERT_NE(aFields[i].name, nullptr);
            EXPECT_STREQ(aFields[i].name, aExpected[i].name);
        }
        EXPECT_EQ(aFields[i].data, nullptr);
        EXPECT_EQ(aFields[i].length, aExpected[i].length);
    }
}

std::unique_ptr<tcDataFieldList> BuildQuietly(const std::string& aPath, std::string* aErrors = nullptr)
{
    // Streams are captured while the description is built, so its diagnostics are compared instead
    // of printed.
    tcCapturedStreams streams;
    auto list = BuildDataFieldsFromDescFile(aPath.c_str());
    streams.finish();
    const std::string captured = streams.err();
    // Callers that pass no buffer drop the captured messages.
    if (aErrors != nullptr)
    {
        *aErrors = captured;
    }
    return list;
}

TEST(DescriptionFile, ReadsKeywordsInAnyCaseWithTheirArguments)
{
    std::string errors;
    const auto list = BuildQuietly(kFixtures + "/desc_mixed.txt", &errors);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(errors, "");
    ExpectFields(list->fields(), {
                                     {eeFieldMessageVersion, nullptr, 0},
                                     {eeFieldTimingVersion, nullptr, 0},
                                     {eeFieldAddress, "StartAddr", 0},
                                     {eeFieldVariable, "Gain", 0},
                                     {eeFieldName, nullptr, 16},
                                     {eeFieldStringVar, "Label", 12},
                                     {eeFieldPad, nullptr, 0},  // missing length
                                     {eeFieldPad, nullptr, 7},
                                     {eeFieldOpcode, "Loop", 0},
                                     {eeFieldProgram, nullptr, 0},
                                     {eeFieldProgramLength, nullptr, 0},
                                     {eeFieldChecksum, nullptr, 0},
                                     {eeFieldTerminate, nullptr, 0},
                                     // After the end marker: still read, then the list is ended again.
                                     {eeFieldPad, nullptr, 4294967295u},
                                     {eeFieldName, nullptr, 4},
                                     {eeFieldTerminate, nullptr, 0},
                                 });
}

TEST(DescriptionFile, ReportsUnsupportedAndUnknownLinesAndSkipsThem)
{
    std::string errors;
    const auto list = BuildQuietly(kFixtures + "/desc_unknown.txt", &errors);
    ASSERT_NE(list, nullptr);
    // Each unreadable line gives one message and adds no field: a line whose first word is #, a
    // datablock line, an empty line and an unknown keyword, leaving only the program field.
    EXPECT_EQ(errors, "BuildDataFieldsFromDescFile: Unknown Field Type encountered : #\n"
                      "datablock code is not supported\n"
                      "BuildDataFieldsFromDescFile: Unknown Field Type encountered : \n"
                      "BuildDataFieldsFromDescFile: Unknown Field Type encountered : bogus\n");
    // No terminate line: the list is ended where the file ends.
    ExpectFields(list->fields(), {{eeFieldProgram, nullptr, 0}, {eeFieldTerminate, nullptr, 0}});
}

TEST(DescriptionFile, UnopenableFileGivesNoDescription)
{
    std::string errors;
    const std::string path = kFixtures + "/desc_does_not_exist.txt";
    EXPECT_EQ(BuildQuietly(path, &errors), nullptr);
    // One message names the path, and no list is returned.
    EXPECT_EQ(errors, "BuildDataFieldsFromDescFile unable to open file " + path + "\n");
}

TEST(DescriptionFile, WhatIsNoBoundedRegularFileCountsAsUnopenable)
{
    // Read as empty, each of these laid out an empty record; a FIFO blocked, /dev/zero grew without end.
    output_test::tcScratchDir scratch;
    const std::string fifo = scratch.path("fifo.desc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = scratch.path("large.desc");
    // One line, whose words after the first are ignored, fills the file up to the size wanted.
    const auto description = [](std::size_t aBytes)
    { return "program" + std::string(aBytes - 18, ' ') + "\nterminate\n"; };
    // One byte over kMaxDescriptionBytes, so it is refused, while the file written next at exactly
    // the limit is read.
    output_test::WriteFile(large, description(kMaxDescriptionBytes + 1));
    const std::string atTheLimit = scratch.path("limit.desc");
    output_test::WriteFile(atTheLimit, description(kMaxDescriptionBytes));
    // The first case is the scratch directory itself, named by an empty file name.
    const struct
    {
        std::string path;
        std::string reason;  // empty when the description is read
    } cases[] = {
        {scratch.path(""), "not a regular file"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {large, "larger than " + std::to_string(kMaxDescriptionBytes) + " bytes"},
        {atTheLimit, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string errors;
        const auto list = BuildQuietly(c.path, &errors);
        if (c.reason.empty())
        {
            ASSERT_NE(list, nullptr);
            // An accepted description starts with its program field.
            EXPECT_EQ(list->fields()[0].type, eeFieldProgram);
            continue;
        }
        EXPECT_EQ(list, nullptr);
        // Each refusal gives two lines: the general open failure, then the reason naming the path.
        EXPECT_EQ(errors, "BuildDataFieldsFromDescFile unable to open file " + c.path +
                              "\nBuildDataFieldsFromDescFile: " + c.path + " is " + c.reason + "\n");
    }
}

TEST(DescriptionFile, RecordBeyondTheLimitGivesNoDescription)
{
    output_test::tcScratchDir scratch;
    struct tsCase
    {
        const char* text;
        const char* bytes;  // "" when the description is accepted
    };
    // The program field takes 4096 bytes, so 60000000 name bytes + 7104769 string bytes + 4096 =
    // 67108865, one over the 67108864 limit, while 7104768 lands exactly on it. The 20-digit pad
    // length is reported as 4294967295, the largest 32-bit value, which alone exceeds the limit;
    // fields after the end marker add no bytes.
    const tsCase cases[] = {
        {"pad 99999999999999999999\nterminate\n", "4294967295"},
        {"program\nname 60000000\nstringvar s 7104769\nterminate\n", "67108865"},
        {"program\nname 60000000\nstringvar s 7104768\nterminate\n", ""},  // exactly the limit
        {"pad 2000000\nprogram\nterminate\n", ""},                         // a large real layout
        {"program\nterminate\npad 99999999999999999999\n", ""},            // after the end marker: no record
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        output_test::WriteFile(scratch.path("big.desc"), c.text);
        std::string errors;
        const auto list = BuildQuietly(scratch.path("big.desc"), &errors);
        // An empty byte count marks a description that must be accepted without messages.
        if (c.bytes[0] == '\0')
        {
            EXPECT_NE(list, nullptr);
            EXPECT_EQ(errors, "");
        }
        else
        {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(errors, std::string("BuildDataFieldsFromDescFile: record of ") + c.bytes +
                                  " bytes exceeds the 67108864 bytes a compiled timing file may hold\n");
        }
    }
}

TEST(GetFieldValue, WalkPastTheLimitAnswersMinusOneWithoutReading)
{
    // The lengths sum to 2^32 + 4, which a 32-bit offset would wrap to 4.
    const tsDataField fields[] = {{eeFieldPad, nullptr, nullptr, 0xFFFFFFFFu},
                                  {eeFieldPad, nullptr, nullptr, 5},
                                  {eeFieldChecksum, nullptr, nullptr, 0},
                                  {eeFieldTerminate, nullptr, nullptr, 0}};
    // The checksum's length of 0 still adds four bytes, so the size is 0xFFFFFFFF + 5 + 4 =
    // 0x100000008, given in full beyond 32 bits.
    EXPECT_EQ(RecordSize(fields), 0x100000008u);
    // The image is null, so both answers of -1 come before any read of it.
    EXPECT_EQ(GetFieldValue("checksum", "", nullptr, fields), -1);
    EXPECT_EQ(GetFieldValue("compilesize", "", nullptr, fields), -1);
}

TEST(DescriptionFile, OneThatLaysOutNoProgramGivesNoDescription)
{
    // Each laid out a record without the program, which replaced a good compiled file.
    output_test::tcScratchDir scratch;
    // An empty file, an end marker alone, a comment alone, fields without a program, and a program
    // after the end marker all lay out no program.
    const char* const texts[] = {
        "",
        "terminate\n",
        "// a comment\n",
        "address Addr1\nchecksum\nterminate\n",
        "address Addr1\nterminate\nprogram\n",  // a program after the end marker is no part of the record
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        const std::string path = scratch.path("no_program.desc");
        output_test::WriteFile(path, text);
        std::string errors;
        EXPECT_EQ(BuildQuietly(path, &errors), nullptr);
        // Searched for rather than compared whole, since other messages may come before it.
        EXPECT_NE(errors.find("BuildDataFieldsFromDescFile: " + path + " lays out no program\n"), std::string::npos)
            << errors;
    }
}

TEST(DescriptionFile, LengthsThatAreNotPlainDecimalRefuseTheirLine)
{
    // Read by their leading digits, these gave another layout in silence.
    output_test::tcScratchDir scratch;
    const struct
    {
        const char* line;
        const char* refused;  // the keyword and length word as reported
    } cases[] = {
        {"pad 0x10", "pad 0x10"}, {"pad 1e3", "pad 1e3"},   {"pad 12abc", "pad 12abc"},         {"pad -1", "pad -1"},
        {"PAD +4", "pad +4"},     {"name 3.5", "name 3.5"}, {"stringvar S -5", "stringvar -5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::string path = scratch.path("lenient.desc");
        output_test::WriteFile(path, std::string("program\n") + c.line + "\npad 3\nterminate\n");
        std::string errors;
        const auto list = BuildQuietly(path, &errors);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(errors,
                  std::string("BuildDataFieldsFromDescFile: Invalid Field Length encountered : ") + c.refused + "\n");
        ExpectFields(list->fields(),
                     {{eeFieldProgram, nullptr, 0}, {eeFieldPad, nullptr, 3}, {eeFieldTerminate, nullptr, 0}});
    }
}

TEST(DescriptionFile, OverlongLinesAreReadWholeAndNamesCutTo255Characters)
{
    output_test::tcScratchDir scratch;
    const std::string longName(5000, 'n');
    // The 5000-character word after the variable's name is ignored, and the stringvar on the next
    // line still parses with length 20, so an overlong line is read to its end and not split.
    output_test::WriteFile(scratch.path("long.desc"), "variable " + longName + " " + std::string(5000, 'x') +
                                                          "\nstringvar " + longName + " 20\nprogram\nterminate\n");
    std::string errors;
    const auto list = BuildQuietly(scratch.path("long.desc"), &errors);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(errors, "");
    const std::string cut(255, 'n');
    ExpectFields(list->fields(), {{eeFieldVariable, cut.c_str(), 0},
                                  {eeFieldStringVar, cut.c_str(), 20},
                                  {eeFieldProgram, nullptr, 0},
                                  {eeFieldTerminate, nullptr, 0}});
}

// One GetFieldValue request and where its answer lies in the image.
enum class teAnswerKind
{
    // The answer is the offset itself.
    eeOffset,
    // The answer is the little-endian 16-bit value at the offset.
    eeValue16,
    // The answer is the little-endian 32-bit value at the offset.
    eeValue32
};

struct tsFieldQuery
{
    const char* fieldName;
    // Picks among fields of one type by name; null for queries that give none.
    const char* key;
    // Expected offset, or the offset the expected value is read from.
    std::uint32_t offset;
    teAnswerKind kind;
};

// Each image holds exactly the record (as the loader guarantees) and a byte pattern that differs at every offset.
void ExpectAnswers(const tsDataField* aFields, std::uint32_t aRecordSize, const std::vector<tsFieldQuery>& aQueries)
{
    // Sized to the record exactly, so every expected read must lie inside the record.
    std::vector<std::uint8_t> image(aRecordSize);
    for (size_t i = 0; i < image.size(); ++i)
    {
        // Adding i >> 8 to i * 7 keeps bytes 256 apart distinct: byte 0 is 0 and byte 256 is 1792
        // + 1, which is 1 once truncated to eight bits.
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    for (const tsFieldQuery& query : aQueries)
    {
        SCOPED_TRACE(std::string(query.fieldName) + " " + (query.key != nullptr ? query.key : "(no key)"));
        std::uint32_t expected = query.offset;
        if (query.kind == teAnswerKind::eeValue16)
        {
            expected = LittleEndianAt(image, query.offset, 2);
        }
        else if (query.kind == teAnswerKind::eeValue32)
        {
            expected = LittleEndianAt(image, query.offset, 4);
        }
        // The cast lets a -1 answer show as 0xFFFFFFFF, which matches none of these expected
        // offsets or values.
        EXPECT_EQ(static_cast<std::uint32_t>(GetFieldValue(query.fieldName, query.key, image.data(), aFields)),
                  expected);
    }
}

TEST(GetFieldValue, DefaultDescriptionLayout)
{
    // Keys match case-sensitively, so "addr1" misses Addr1; an opcode key does not find an address
    // of that name; and pad, datablock and program are not found by their own names here. Each
    // miss answers the record size, where the walk stops.
    ExpectAnswers(DefaultDataFields(), kDefaultRecordSize,
                  {
                      {"compilesize", nullptr, kDefaultRecordSize, teAnswerKind::eeOffset},
                      {"programoffset", nullptr, kDefaultProgramOffset, teAnswerKind::eeOffset},
                      {"messageversion", nullptr, 0, teAnswerKind::eeValue16},
                      {"timingversion", nullptr, kDefaultTimingVersionOffset, teAnswerKind::eeValue16},
                      {"address", "Addr1", kDefaultAddressOffset, teAnswerKind::eeValue32},
                      {"address", "Addr2", kDefaultAddressOffset + 4, teAnswerKind::eeValue32},
                      {"address", "Addr3", kDefaultAddressOffset + 8, teAnswerKind::eeValue32},
                      {"address", "Addr4", kDefaultAddressOffset + 12, teAnswerKind::eeValue32},
                      {"programlength", nullptr, kDefaultProgramLengthOffset, teAnswerKind::eeValue32},
                      {"name", nullptr, kDefaultNameOffset, teAnswerKind::eeOffset},
                      {"checksum", nullptr, kDefaultChecksumOffset, teAnswerKind::eeValue32},
                      // Nothing matches: the walk reaches the end marker.
                      {"address", "addr1", kDefaultRecordSize, teAnswerKind::eeOffset},
                      {"opcode", "Addr1", kDefaultRecordSize, teAnswerKind::eeOffset},
                      {"address", nullptr, kDefaultRecordSize, teAnswerKind::eeOffset},
                      {"pad", nullptr, kDefaultRecordSize, teAnswerKind::eeOffset},
                      {"datablock", nullptr, kDefaultRecordSize, teAnswerKind::eeOffset},
                      {"program", nullptr, kDefaultRecordSize, teAnswerKind::eeOffset},
                  });
}

TEST(GetFieldValue, ReadsUnalignedFieldsOfDescriptionFiles)
{
    const auto padChecksum = BuildQuietly(kFixtures + "/desc_pad_checksum.txt");
    ASSERT_NE(padChecksum, nullptr);
    // Laid out as a 4-byte opcode at 0, a pad to 7, the 4096-byte program to 4103 and the 4-byte
    // checksum to 4107, so the 32-bit checksum is read at an odd offset.
    ExpectAnswers(padChecksum->fields(), 4107,
                  {
                      {"compilesize", nullptr, 4107, teAnswerKind::eeOffset},
                      {"opcode", "start", 0, teAnswerKind::eeValue32},
                      {"pad", nullptr, 4, teAnswerKind::eeOffset},
                      {"programoffset", nullptr, 7, teAnswerKind::eeOffset},
                      {"checksum", nullptr, 4103, teAnswerKind::eeValue32},
                  });

    const auto mixed = BuildQuietly(kFixtures + "/desc_mixed.txt");
    ASSERT_NE(mixed, nullptr);
    // The 2-byte message and timing versions end at 4, address 4 to 8, variable 8 to 12, the
    // 16-byte name 12 to 28, the 12-byte stringvar 28 to 40, the empty pad at 40, the 7-byte pad
    // to 47, the opcode to 51, the 4096-byte program to 4147, the program length to 4151 and the
    // checksum to 4155; fields after the end marker add nothing.
    ExpectAnswers(mixed->fields(), 4155,
                  {
                      {"compilesize", nullptr, 4155, teAnswerKind::eeOffset},
                      {"address", "StartAddr", 4, teAnswerKind::eeValue32},
                      {"variable", "Gain", 8, teAnswerKind::eeValue32},
                      {"name", nullptr, 12, teAnswerKind::eeOffset},
                      {"stringvar", "Label", 28, teAnswerKind::eeOffset},
                      {"stringvar", "label", 4155, teAnswerKind::eeOffset},
                      {"pad", nullptr, 40, teAnswerKind::eeOffset},  // the first pad, although it is empty
                      {"opcode", "Loop", 47, teAnswerKind::eeValue32},
                      {"programoffset", nullptr, 51, teAnswerKind::eeOffset},
                      {"programlength", nullptr, 4147, teAnswerKind::eeValue32},
                      {"checksum", nullptr, 4151, teAnswerKind::eeValue32},
                  });
}

}  // namespace
