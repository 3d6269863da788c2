// Tests of the assembler's passes, program lines, operands and label resolution.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/seqforge/assembler_fixture.h"

namespace
{

// With #clock 10, set 100 is 10 periods less one, 9, so entry 0 is 0x10090001: opcode 1 at the top
// and 9 above the vector 0x0001. The x line carries the flag seen as 0x08000000, and waitt 2 R
// gives 2 times 2 plus 1, 5.
TEST_F(AssemblerTest, WorkedExampleBuildsTheDocumentedWords)
{
    const int result = compile("#clock 10\n"
                               "0000000000000001 start: set 100\n"
                               "0000000000000000 seta 4\n"
                               "0000000000000010 again: loopa again\n"
                               "x wait: waitt 2 R\n"
                               "0000000000000000 jump start\n"
                               "#address\n"
                               "wait\n"
                               "again\n");
    EXPECT_EQ(result, 0) << messages();
    EXPECT_EQ(compiler.programLength(), 5);
    // loopa again sits in entry 2 and resolves to 2, giving 0x40020002 with vector 0x0002; jump
    // without a flag sets the bit seen as 0x04000000, and start resolves to 0.
    const std::uint32_t expected[] = {0x10090001, 0x20040000, 0x40020002, 0x88050000, 0x04000000};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(word(i), expected[i]) << "entry " << i;
    }
    // Every slot after the program keeps the empty word.
    for (int i = 5; i < timing::kProgramCapacity; ++i)
    {
        ASSERT_EQ(word(i), 0xA0000000u) << "entry " << i;
    }
    EXPECT_EQ(compiler.entry(3).keep, 1);
    EXPECT_EQ(compiler.entry(2).resolvedTarget, 2);
    EXPECT_EQ(compiler.entry(0).label, "start");
    EXPECT_EQ(compiler.FindAddress("wait"), 0);
    // The #address section exports wait as entry 3 and again as entry 2, in the order the section
    // lists them.
    EXPECT_EQ(compiler.addressValue(0), 3);
    EXPECT_EQ(compiler.addressValue(1), 2);
    // A clean compile reports only the file it read.
    EXPECT_EQ(messages(), "Reading input file: <" + sourcePath + ">\n");
}

// One program line after "#clock 10": what it leaves in entry 0, the program length and the errors.
struct ProgramLineCase
{
    const char* line;
    // The expected compile result, which for these lines also equals errorCount.
    int errors;
    // 0 when the line is refused or is not a program line.
    std::int32_t length;
    std::uint32_t word;   // entry 0 after BuildMicroCode: a refused line leaves its opcode and vector there
    const char* message;  // a text the messages must hold ("" for none)
};

class ProgramLineTest : public AssemblerTest, public ::testing::WithParamInterface<ProgramLineCase>
{
};

TEST_P(ProgramLineTest, AssemblesOrRefuses)
{
    const ProgramLineCase& c = GetParam();
    const int result = compile(std::string("#clock 10\n") + c.line + "\n");
    EXPECT_EQ(result, c.errors) << messages();
    EXPECT_EQ(compiler.errorCount(), c.errors);
    EXPECT_EQ(compiler.programLength(), c.length);
    // Printed in hex so that a failing case shows the word's fields.
    EXPECT_EQ(word(0), c.word) << std::hex << word(0);
    if (c.message[0] != '\0')
    {
        EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    }
    // A faulty line is followed by a "Line N:" context line with its text; a clean line gets none.
    const bool hasContext = messages().find("Line 2: " + std::string(c.line) + "\n") != std::string::npos;
    EXPECT_EQ(hasContext, c.errors != 0) << messages();
}

// In these cases an "x" vector carries the flag seen as 0x08000000, spaces and underscores inside
// a vector are skipped, and mnemonics are case-sensitive, so "Set" is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramLineTest,
    ::testing::Values(
        // vectors
        ProgramLineCase{"0000 0000 0000 0011 set 60", 0, 1, 0x10050003, ""},
        ProgramLineCase{"0000_0000_0000_0011 set 60", 0, 1, 0x10050003, ""},
        ProgramLineCase{"1111111111111111 return", 0, 1, 0x7000FFFF, ""},
        ProgramLineCase{"x set 30", 0, 1, 0x18020000, ""}, ProgramLineCase{"X return", 0, 1, 0x78000000, ""},
        ProgramLineCase{"0101 set 10", 1, 1, 0x10000000, "\nNot enough bits in vector\n"},
        // lines that are not program lines
        ProgramLineCase{"label set 10", 0, 0, 0xA0000000, ""}, ProgramLineCase{" set 10", 0, 0, 0xA0000000, ""},
        ProgramLineCase{"   ", 1, 0, 0xA0000000, "\n***********No label or opcode after vector\n\n"},
        ProgramLineCase{"0000000000000000", 1, 0, 0xA0000000, "\n***********No label or opcode after vector\n\n"},
        ProgramLineCase{"0000000000000000 here:", 1, 0, 0xA0000000, "\nNo Opcode\n"},
        ProgramLineCase{"0000000000000001 bogus 5", 1, 0, 0xA0000001, "\nbogus:************Invalid opcode\n\n"},
        ProgramLineCase{"0000000000000000 Set 10", 1, 0, 0xA0000000, "\nSet:************Invalid opcode\n\n"},
        // set: time in clock periods, rounded half up, less one
        ProgramLineCase{"0000000000000000 set 0", 0, 1, 0x10000000, ""},
        ProgramLineCase{"0000000000000000 set 14", 0, 1, 0x10000000, ""},
        ProgramLineCase{"0000000000000000 set 15", 0, 1, 0x10010000, ""},
        ProgramLineCase{"0000000000000000 set -500", 0, 1, 0x10000000, ""},
        ProgramLineCase{"0000000000000000 set 20480", 0, 1, 0x17FF0000, ""},
        ProgramLineCase{"0000000000000000 set 20485", 1, 0, 0x10000000,
                        "\n****** Repeat count greater than 2048 ****\n\n"},
        ProgramLineCase{"0000000000000000 set", 1, 0, 0x10000000, "\n***** no repeat time...\n\n"},
        // seta and setb: 1 to 2048, stored modulo 2048
        ProgramLineCase{"1111111111111111 seta 2048", 0, 1, 0x2000FFFF, ""},
        ProgramLineCase{"0000000000000000 setb 5", 0, 1, 0x30050000, ""},
        ProgramLineCase{"0000000000000000 seta 0", 1, 0, 0x20000000,
                        "\n****** Set Loop count must be in range [1-2048] ****\n\n"},
        ProgramLineCase{"0000000000000000 setb 2049", 1, 0, 0x30000000,
                        "\n****** Set Loop count must be in range [1-2048] ****\n\n"},
        ProgramLineCase{"0000000000000000 seta", 1, 0, 0x20000000, "\n***** no repeat count...\n\n"},
        // jump's alternate-address flag
        ProgramLineCase{"0000000000000000 top: jump top", 0, 1, 0x04000000, ""},
        ProgramLineCase{"0000000000000000 top: jump top 0", 0, 1, 0x00000000, ""},
        ProgramLineCase{"0000000000000000 top: jump top 1", 0, 1, 0x04000000, ""},
        ProgramLineCase{"0000000000000000 top: jump top 7", 0, 1, 0x04000000, ""},
        ProgramLineCase{"0000000000000000 jump", 1, 0, 0x00000000, "\n***** no jump label...\n\n"},
        // waitt: input index times 2 plus the edge bit
        ProgramLineCase{"x waitt 3 F", 0, 1, 0x88060000, ""},
        ProgramLineCase{"0000000000000000 waitt 3", 0, 1, 0x80070000, ""},
        ProgramLineCase{"0000000000000000 waitt 3 rising", 0, 1, 0x80070000, ""},
        ProgramLineCase{"0000000000000000 waitt 1023 f", 0, 1, 0x87FE0000, ""},
        ProgramLineCase{"0000000000000000 waitt 1024 R", 1, 0, 0x80000000, "\n***** Invalid jump target mask\n\n"},
        ProgramLineCase{"0000000000000000 waitt -1", 1, 0, 0x80000000, "\n***** Invalid jump target mask\n\n"},
        ProgramLineCase{"0000000000000000 waitt 3 Q", 1, 0, 0x80000000,
                        "\n***** Invalid WAITT edge (valid: (R)ising and (F)alling)\n\n"},
        ProgramLineCase{"0000000000000000 waitt", 1, 0, 0x80000000, "\n***** no input index for WAITT...\n\n"},
        // targets
        ProgramLineCase{"0000000000000000 sub: call sub", 0, 1, 0x60000000, ""},
        ProgramLineCase{"0000000000000000 loopb", 1, 0, 0x50000000, "\n***** no loop label...\n\n"},
        ProgramLineCase{"0000000000000000 call", 1, 0, 0x60000000, "\n***** no loop label...\n\n"},
        ProgramLineCase{"0000000000000000 out: extjump out", 0, 1, 0x90000000, ""},
        ProgramLineCase{"0000000000000000 extjump", 1, 0, 0x90000000, "\n***** no jump label for EXTJUMP...\n\n"},
        // a colon in a later token ends the line there
        ProgramLineCase{"0000000000000000 seta 5: 7", 1, 0, 0xA0000000, "\n5:************Invalid opcode\n\n"}));

TEST_F(AssemblerTest, InvalidMnemonicCountsOneErrorForTwoMessages)
{
    // nop is no mnemonic: it prints two messages, yet the compile result counts one error and one
    // context line follows.
    EXPECT_EQ(compile("0000000000000000 nop 1 2\n"), 1);
    EXPECT_EQ(messages(), "Reading input file: <" + sourcePath +
                              ">\n"
                              "\nnop:************Invalid opcode\n\n"
                              "\n***** invalid opcode \n\n"
                              "Line 1: 0000000000000000 nop 1 2\n");
}

TEST_F(AssemblerTest, UnknownTargetIsReportedButNotInTheResult)
{
    // The result is 0 while errorCount is 1: the unresolved target is counted by the compiler but
    // not returned, and its target field stays 0, giving 0x40000000.
    EXPECT_EQ(compile("0000000000000000 loopa nowhere\n"), 0);
    EXPECT_EQ(compiler.errorCount(), 1);
    EXPECT_NE(messages().find("\n***************** Label nowhere not found ***\n\n"), std::string::npos);
    EXPECT_EQ(word(0), 0x40000000u);
}

TEST_F(AssemblerTest, FirstOfTwoEqualLabelsWinsAndFailedLinesKeepTheirLabel)
{
    // Both labels named twice are stored; jump twice 0 resolves to entry 0, the first of them, and
    // the flag 0 clears the alternate-address bit, so the word is 0.
    compile("0000000000000000 twice: return\n"
            "0000000000000000 twice: return\n"
            "0000000000000000 jump twice 0\n");
    EXPECT_EQ(word(2), 0x00000000u);

    compile("0000000000000000 first: return\n"
            "1010101010101010 late: bogus\n"
            "0000000000000000 jump late 0\n");
    // The refused line's label stays in entry 1, which the jump then overwrites without a label of its own.
    EXPECT_EQ(compiler.programLength(), 2);
    EXPECT_EQ(compiler.entry(1).label, "late");
    // Target 1 sits at bit 16, so the word is 0x00010000, with no flag and a zero vector.
    EXPECT_EQ(word(1), 0x00010000u);
}

TEST_F(AssemblerTest, LabelLookupSeesLabelsDefinedAfterAnEarlierLookup)
{
    // The model stays after compile, so ParseProgramLine below appends b to it as entry 1.
    compile("0000000000000000 a: return\n");
    // A failed lookup returns 0 and counts an error, though 0 is also a valid entry index.
    EXPECT_EQ(compiler.FindLabel("b"), 0);
    char line[] = "0000000000000000 b: return";
    compiler.ParseProgramLine(line);
    EXPECT_EQ(compiler.FindLabel("b"), 1);
    EXPECT_EQ(compiler.FindLabel("a"), 0);
    EXPECT_EQ(compiler.errorCount(), 1) << "only the first lookup of b failed";
}

TEST_F(AssemblerTest, FaultyLastLineLeavesItsFieldsInTheNextEntry)
{
    compile("0000000000000001 first: return\n"
            "1000000000000001 last: seta 0\n");
    // seta 0 is out of range, so the length stays 1, yet the line's label, opcode and vector
    // 0x8001 remain in entry 1, whose word reads 0x20008001.
    EXPECT_EQ(compiler.programLength(), 1);
    const tsProgramEntry& next = compiler.entry(1);
    EXPECT_EQ(next.label, "last");
    EXPECT_EQ(next.opcode, SETA);
    EXPECT_EQ(next.vector, 0x8001u);
    EXPECT_EQ(word(1), 0x20008001u);
}

TEST_F(AssemblerTest, XLineKeepsTheSlotsCurrentVector)
{
    compile("1111000011110000 bogus\n"
            "x: return\n"
            "x again: return\n");
    // The refused first line leaves its vector in entry 0; "x:" ends the line before any mnemonic.
    EXPECT_EQ(compiler.programLength(), 1);
    // The x line "again" takes entry 0 as its slot, keeping the 0xF0F0 left there and adding
    // return's opcode 7 and the x flag: 0x7800F0F0.
    EXPECT_EQ(word(0), 0x7800F0F0u);
    EXPECT_EQ(compiler.entry(0).label, "again");
    EXPECT_NE(messages().find("\nNo Opcode\n"), std::string::npos);
}

TEST_F(AssemblerTest, DigitsOfTheMnemonicFillAShortVector)
{
    // Eight vector bits plus the digits of "set 1000" and "10" are still fewer than 16: the vector is refused.
    EXPECT_EQ(compile("10101010 set 1000\n"), 1);
    // The refused vector leaves 0 in the entry.
    EXPECT_EQ(compiler.entry(0).vector, 0u);
    // Eleven bits plus the "10" of the label and the "100" of the operand make 16.
    EXPECT_EQ(compile("10101010101 l10: seta 100\n"), 0) << messages();
    // The 16 bits read 10101010101, then 10, then 100: 0b1010101010110100.
    EXPECT_EQ(compiler.entry(0).vector, 0b1010101010110100u);
}

TEST_F(AssemblerTest, EmptyOrMissingSourceLeavesTheResetModel)
{
    // Only a comment and a blank line: result 0, no program, and every slot still holds the empty
    // word.
    EXPECT_EQ(compile("// only a comment\n\n"), 0);
    EXPECT_EQ(compiler.programLength(), 0);
    for (int i = 0; i < timing::kProgramCapacity; ++i)
    {
        ASSERT_EQ(word(i), 0xA0000000u);
    }

    output_test::ClearMessages();
    // A file that cannot be opened returns -1 rather than an error count, and leaves errorCount at
    // 0.
    EXPECT_EQ(compiler.CompileTimingFile("/nonexistent/dir/seq.tim", nullptr), -1);
    EXPECT_EQ(messages(), "Unable to open file </nonexistent/dir/seq.tim>\n");
    EXPECT_EQ(compiler.errorCount(), 0);
}

TEST_F(AssemblerTest, CompilationStartsFromAResetModel)
{
    compile("#name first\n0000000000000000 start: seta 3\n");
    compile("0000000000000000 other: seta 4\n");
    // The second compile starts over: the first #name is gone and the default name is back.
    EXPECT_STREQ(compiler.name(), "noname");
    EXPECT_EQ(compiler.programLength(), 1);
    EXPECT_EQ(compiler.FindLabel("start"), 0);  // not found: reported and 0
    // That failed lookup of start is the only error counted.
    EXPECT_EQ(compiler.errorCount(), 1);
}

TEST_F(AssemblerTest, ResetClearsEveryTableSlotThatACompilationFilled)
{
    std::string source;
    for (int i = 0; i < 40; ++i)
    {
        // The source fills 40 defines, 300 labels, 150 variables and string variables, and 150
        // opcode and address exports, so every kind of table is filled before the Reset.
        source += "#define D" + std::to_string(i) + " " + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 300; ++i)
    {
        source += "0000000000000001 L" + std::to_string(i) + ": seta 7\n";
    }
    for (int i = 0; i < 150; ++i)
    {
        source += "#var v" + std::to_string(i) + " 1\n#stringvar s" + std::to_string(i) + " t\n";
    }
    source += "#opcodes\n";
    for (int i = 1; i < 150; ++i)
    {
        source += "L" + std::to_string(i) + "\n";
    }
    source += "L0\n#address\n";
    for (int i = 1; i < 150; ++i)
    {
        source += "L" + std::to_string(i) + "\n";
    }
    ASSERT_EQ(compile(source), 0) << messages();
    // L1 to L149 fill slots 0 to 148 in order, so slot 148 holds L149, whose entry is 149.
    ASSERT_EQ(compiler.opcodeValue(148), 149);
    ASSERT_STREQ(compiler.opcodeName(149), "L0");  // a label of entry 0 names the first free slot

    compiler.Reset();
    // One define stays after Reset, which is why the loop below checks defines only from slot 1.
    EXPECT_EQ(compiler.defineCount(), 1);
    EXPECT_EQ(compiler.programLength(), 0);
    for (int i = 0; i < timing::kTableSlots; ++i)
    {
        ASSERT_EQ(compiler.addressValue(i), 0) << i;
        ASSERT_EQ(compiler.addressName(i)[0], '\0') << i;
        ASSERT_EQ(compiler.opcodeValue(i), 0) << i;
        ASSERT_EQ(compiler.opcodeName(i)[0], '\0') << i;
        ASSERT_EQ(compiler.variableValue(i), 0u) << i;
        ASSERT_EQ(compiler.variableName(i)[0], '\0') << i;
        ASSERT_EQ(compiler.stringVariableValue(i)[0], '\0') << i;
        ASSERT_EQ(compiler.stringVariableName(i)[0], '\0') << i;
        if (i > 0)
        {
            ASSERT_EQ(compiler.define(i).name[0], '\0') << i;
            ASSERT_EQ(compiler.define(i).value[0], '\0') << i;
        }
    }
    for (int i = 0; i < timing::kProgramCapacity; ++i)
    {
        const tsProgramEntry& entry = compiler.entry(i);
        ASSERT_EQ(entry.opcode, NO_OPCODE);
        ASSERT_EQ(entry.label[0], '\0');
        // OR-ing vector, word and argument checks that all three are zero at once.
        ASSERT_EQ(entry.vector | entry.word | static_cast<std::uint32_t>(entry.argument), 0u);
    }
}

TEST_F(AssemblerTest, ErrorsOfOneLineGetOneContextLine)
{
    EXPECT_EQ(compile("0000000000000000 seta 9999\n"
                      "0000000000000000 seta 1\n"
                      "0000000000000000 jump\n"),
              2);
    EXPECT_EQ(messages(), "Reading input file: <" + sourcePath +
                              ">\n"
                              "\n****** Set Loop count must be in range [1-2048] ****\n\n"
                              "Line 1: 0000000000000000 seta 9999\n"
                              "\n***** no jump label...\n\n"
                              "Line 3: 0000000000000000 jump\n");
}

TEST_F(AssemblerTest, DescriptionSymbolsMissingFromTheSourceAreCounted)
{
    // The description asks for an opcode Op, an address next, the variables Gain and Offset and a
    // string variable Label of length 8.
    tcDataFieldList fields;
    fields.append(eeFieldOpcode, "Op", 0);
    fields.append(eeFieldAddress, "next", 0);
    fields.append(eeFieldVariable, "Gain", 0);
    fields.append(eeFieldVariable, "Offset", 0);
    fields.append(eeFieldStringVar, "Label", 8);
    fields.terminate();
    const int result = compile("0000000000000000 start: return\n"
                               "0000000000000000 next: return\n"
                               "#var Gain 3\n"
                               "#address\n"
                               "next\n",
                               fields.fields());
    // The result counts the two missing symbols, Op and Offset, while errorCount stays 0: missing
    // description symbols are counted apart from source errors.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(compiler.errorCount(), 0);
    EXPECT_NE(messages().find("Missing OpCode <Op>\n"), std::string::npos);
    EXPECT_NE(messages().find("Missing Variable <Offset>\n"), std::string::npos);
    EXPECT_EQ(messages().find("Missing Address"), std::string::npos);
    EXPECT_EQ(messages().find("Missing Variable <Gain>"), std::string::npos);
    EXPECT_EQ(messages().find("Label"), std::string::npos);  // string variables are checked when written
}

TEST_F(AssemblerTest, LongPhysicalLinesArriveInSeveralReads)
{
    // 253 characters per read: a 300-character comment line becomes two stored lines, the second a program line.
    std::string line = "//" + std::string(251, '-') + "0000000000000001 seta 5";
    EXPECT_EQ(compile(line + "\n"), 0) << messages();
    EXPECT_EQ(compiler.programLength(), 1);
    EXPECT_EQ(word(0), 0x20050001u);
}

TEST_F(AssemblerTest, LinesBeyondTheCapacityAreAnErrorAndDropped)
{
    std::ostringstream source;
    for (int i = 0; i < 1200; ++i)
    {
        source << "0000000000000000 seta 1\n";
    }
    // Only the overflow of the line table counts as an error.
    EXPECT_EQ(compile(source.str()), 1);
    EXPECT_EQ(compiler.programLength(), 999);
    EXPECT_NE(messages().find("Line 1000: 0000000000000000 seta 1\n"), std::string::npos);
    EXPECT_EQ(word(999), 0xA0000000u);
}

TEST_F(AssemblerTest, RepeatNeverWritesPastTheLineTable)
{
    // The repeat count would run far past the line table; the result is a single "Too many lines"
    // error with 998 entries stored.
    EXPECT_EQ(compile("#repeat 100000\n0000000000000000 seta 2\n0000000000000000 seta 3\n"), 1);
    EXPECT_EQ(compiler.programLength(), 998);  // the #repeat line itself holds one slot
    EXPECT_EQ(word(997), 0x20020000u);
    EXPECT_NE(messages().find("Too many lines"), std::string::npos);
}

TEST_F(AssemblerTest, ProgramLinesBeyondTheProgramCapacityAreRefused)
{
    char line[] = "0000000000000000 return";
    // Driven through ParseProgramLine directly, since the source line table alone cannot reach
    // kProgramCapacity.
    for (int i = 0; i < timing::kProgramCapacity; ++i)
    {
        compiler.ParseProgramLine(line);
    }
    EXPECT_EQ(compiler.programLength(), timing::kProgramCapacity);
    EXPECT_EQ(compiler.errorCount(), 0);
    // The line past capacity is refused with one error, and the length stays at kProgramCapacity.
    compiler.ParseProgramLine(line);
    EXPECT_EQ(compiler.programLength(), timing::kProgramCapacity);
    EXPECT_EQ(compiler.errorCount(), 1);
}

TEST_F(AssemblerTest, FullSymbolTablesRefuseTheNextSymbolAndKeepWhatTheyHold)
{
    // Beyond what 999 source lines reach, so driven line by line: each table takes 1024 symbols, then refuses.
    constexpr int kLast = timing::kTableSlots - 1;
    const struct
    {
        const char* section;  // the directive that starts the section, or nullptr for a directive line
        const char* line;
        const char* refusal;
        std::function<bool()> lastSlotFilled;
    } cases[] = {
        {nullptr, "#var v 1", "\n***** Too many variables: no more than 1024\n\n",
         [&] { return std::string(compiler.variableName(kLast)) == "v"; }},
        {nullptr, "#stringvar s t", "\n***** Too many string variables: no more than 1024\n\n",
         [&] { return std::string(compiler.stringVariableName(kLast)) == "s"; }},
        {"#opcodes", "L", "\n***** Too many exported labels: no more than 1024\n\n",
         [&] { return compiler.opcodeValue(kLast) == 1; }},
        {"#address", "L", "\n***** Too many exported labels: no more than 1024\n\n",
         [&] { return compiler.addressValue(kLast) == 1; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        compiler.Reset();
        char unlabelled[] = "0000000000000000 return";
        char labelled[] = "0000000000000000 L: return";  // entry 1: an index that an export keeps
        compiler.ParseProgramLine(unlabelled);
        // Entry 1 carries the label L before the exports, so every exported L resolves to 1, the
        // value the last-slot checks expect.
        compiler.ParseProgramLine(labelled);
        if (c.section != nullptr)
        {
            // The section directive turns the bare "L" lines that follow into exports of that
            // kind.
            compiler.ParseDirective(c.section);
        }
        std::string line = c.line;
        // kTableSlots lines fill every slot without error; the next one is the first refused.
        for (int i = 0; i < timing::kTableSlots; ++i)
        {
            compiler.ParseLine(line.data());
        }
        EXPECT_EQ(compiler.errorCount(), 0) << messages();
        EXPECT_TRUE(c.lastSlotFilled());
        output_test::ClearMessages();
        compiler.ParseLine(line.data());
        EXPECT_EQ(messages(), c.refusal);
        EXPECT_EQ(compiler.errorCount(), 1);
        EXPECT_TRUE(c.lastSlotFilled());
        EXPECT_EQ(compiler.variableName(timing::kTableSlots)[0], '\0') << "nothing beyond the last slot";
    }
}

TEST_F(AssemblerTest, ClockPeriodsAndRepeatTimesThatAreNoNumberAreRefused)
{
    // Each made every set count 0 (or refused every set) in silence: a clock that is no positive number, and a
    // time read by its leading digits. A refused clock leaves the default of 1, so set 30 still gives count 29.
    struct tsCase
    {
        std::string source;
        std::string message;
        std::int32_t programLength;
        std::uint32_t firstWord;  // a refused line leaves its opcode in the entry the next line would fill
    };
    std::vector<tsCase> cases;
    for (const char* clock : {"nan", "-10", "1e308", "inf", "0", "twenty", "1e-50"})
    {
        cases.push_back({std::string("#clock ") + clock + "\n0000000000000000 set 30\n",
                         std::string("\n#clock ") + clock + " is not a positive clock period.\n", 1, 0x101D0000u});
    }
    // A time with trailing text, an exponent, hex or no digits is refused, so the set line is not
    // stored and entry 0 holds only set's opcode, 0x10000000.
    for (const char* time : {"inf", "nan", "12abc", "1e3", "0x10", "ten", "+"})
    {
        cases.push_back({std::string("#clock 10\n0000000000000000 set ") + time + "\n",
                         std::string("\n***** repeat time ") + time + " is not a decimal number\n\n", 0, 0x10000000u});
    }
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(compile(c.source), 1);
        EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
        EXPECT_EQ(compiler.programLength(), c.programLength);
        EXPECT_EQ(word(0), c.firstWord);
    }
    // Signed decimal integers stay accepted: a negative time is a count of 0.
    EXPECT_EQ(compile("#clock 10\n0000000000000000 set -10\n0000000000000000 set +100\n"), 0);
    EXPECT_EQ(word(0), 0x10000000u);
    // +100 at clock 10 is 10 periods less one, 9, in entry 1: 0x10090000.
    EXPECT_EQ(word(1), 0x10090000u);
}

}  // namespace
