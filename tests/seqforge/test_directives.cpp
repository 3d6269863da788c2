// Tests of the # directives, the opcode and address sections and the symbol lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/seqforge/assembler_fixture.h"

namespace
{

// Compiles a full header block and checks that each value lands in the model; only the first word
// after #basedir is kept, so "extra" is dropped, and the version is read as hexadecimal, so 0x0102
// becomes 0x102.
TEST_F(AssemblerTest, HeaderDirectivesSetTheModel)
{
    EXPECT_EQ(compile("#basedir ../include extra\n"
                      "#base Readout\n"
                      "#namespace cam\n"
                      "#name fullframe\n"
                      "#clock 8.5\n"
                      "#version 0x0102\n"),
              0)
        << messages();
    EXPECT_STREQ(compiler.baseDirectory(), "../include");
    EXPECT_STREQ(compiler.base(), "Readout");
    EXPECT_STREQ(compiler.nameSpace(), "cam");
    EXPECT_STREQ(compiler.name(), "fullframe");
    EXPECT_FLOAT_EQ(compiler.clockPeriod(), 8.5f);
    EXPECT_EQ(compiler.timingVersion(), 0x102);
}

// One row of the parameterised table: a single directive line, the value ParseDirective must
// return for it, and the exact text it must report.
struct DirectiveCase
{
    const char* line;
    int result;
    const char* message;  // "" when the line is accepted silently
};

class DirectiveTest : public AssemblerTest, public ::testing::WithParamInterface<DirectiveCase>
{
};

TEST_P(DirectiveTest, ReturnsAndReports)
{
    const DirectiveCase& c = GetParam();
    // The return code and then the whole captured message text are compared verbatim, so any extra
    // or missing newline fails the row.
    EXPECT_EQ(compiler.ParseDirective(c.line), c.result);
    EXPECT_EQ(messages(), c.message);
    // A row with a message must raise the error count to exactly one, and a silent row must leave
    // it at zero.
    EXPECT_EQ(compiler.errorCount(), c.message[0] == '\0' ? 0 : 1);
}

// Missing arguments are told apart by return code: name-taking directives give -1, #clock with no
// value or only blanks and tabs gives -2, and an unknown word (a bare "#" included) gives -3; #var
// and #stringvar report a missing name or value yet still return 0, and the last four rows,
// #version with no value among them, pass silently.
INSTANTIATE_TEST_SUITE_P(Lines, DirectiveTest,
                         ::testing::Values(DirectiveCase{"#basedir", -1, "\n#basedir not found.\n"},
                                           DirectiveCase{"#base   ", -1, "\n#base not found.\n"},
                                           DirectiveCase{"#clock", -2, "\n#clock not found.\n"},
                                           DirectiveCase{"#clock \t", -2, "\n#clock not found.\n"},
                                           DirectiveCase{"#namespace", -1, "\n#namespace not found.\n"},
                                           DirectiveCase{"#name", -1, "\n#name not found.\n"},
                                           DirectiveCase{"#include other.tim", -3, "\nUnknown #command.\n"},
                                           DirectiveCase{"#", -3, "\nUnknown #command.\n"},
                                           DirectiveCase{"#var", 0, "\nNo Variable Name\n"},
                                           DirectiveCase{"#var gain", 0, "\nNo Variable Value\n"},
                                           DirectiveCase{"#stringvar", 0, "\nNo String Variable Name\n"},
                                           DirectiveCase{"#stringvar title", 0, "\nNo String Variable Value\n"},
                                           DirectiveCase{"#define X 1", 0, ""}, DirectiveCase{"#repeat 4", 0, ""},
                                           DirectiveCase{"#version", 0, ""}, DirectiveCase{"#clock 10", 0, ""}));

// Directive words are matched by prefix, so longer spellings still select the directive; where one
// directive's word starts another's, the longer one wins: "#basedirectory" sets the base directory
// and leaves base at "nobase", and "#namespaces" sets the namespace and leaves name at "noname".
TEST_F(AssemblerTest, DirectiveWordsMatchByPrefixInTableOrder)
{
    EXPECT_EQ(compiler.ParseDirective("#opcodeslist"), 0);
    EXPECT_EQ(compiler.sectionMode(), eeOpcodeSection);
    EXPECT_EQ(compiler.ParseDirective("#addresses"), 0);
    EXPECT_EQ(compiler.sectionMode(), eeAddressSection);
    // "#opcodX" still selects the opcode section, so fewer letters than the full "#opcodes" decide
    // the match.
    EXPECT_EQ(compiler.ParseDirective("#opcodX"), 0);
    EXPECT_EQ(compiler.sectionMode(), eeOpcodeSection);
    compiler.ParseDirective("#variable v 7");
    EXPECT_EQ(compiler.GetVariable("v"), 7);
    compiler.ParseDirective("#basedirectory dir");
    EXPECT_STREQ(compiler.baseDirectory(), "dir");
    EXPECT_STREQ(compiler.base(), "nobase");
    compiler.ParseDirective("#namespaces ns");
    EXPECT_STREQ(compiler.nameSpace(), "ns");
    EXPECT_STREQ(compiler.name(), "noname");
    EXPECT_EQ(compiler.errorCount(), 0);
}

// The clock value is read from the text after the directive word, and a trailing unit such as "ns"
// is ignored; a line with no value returns -2 and leaves the previous period in place, here 1.
TEST_F(AssemblerTest, ClockReadsTheFirstRunOutsideTheDirectiveLetters)
{
    compiler.ParseDirective("#clock 10");
    EXPECT_FLOAT_EQ(compiler.clockPeriod(), 10.0f);
    compiler.ParseDirective("#clock\t12.5ns");
    EXPECT_FLOAT_EQ(compiler.clockPeriod(), 12.5f);
    compiler.ParseDirective("#clock 0x1c");  // the run ends before the 'c'
    EXPECT_FLOAT_EQ(compiler.clockPeriod(), 1.0f);
    EXPECT_EQ(compiler.ParseDirective("#clock"), -2);
    EXPECT_FLOAT_EQ(compiler.clockPeriod(), 1.0f);
}

// Versions are read as hexadecimal, so "12" gives 0x12, and only the low 16 bits are kept, so
// 0x12345 gives 0x2345. The cases run in order on one compiler: "#version" with no value comes
// after the 0x12 case and sets 0 instead of keeping 0x12, "zz" likewise gives 0, and "#versionx7F"
// needs no blank before the x.
TEST_F(AssemblerTest, VersionIsHexadecimalAfterTheXOrTheDirective)
{
    const struct
    {
        const char* line;
        std::uint16_t version;
    } cases[] = {
        {"#version 0x0102", 0x102}, {"#version 12", 0x12},        {"#version", 0},
        {"#version zz", 0},         {"#version 0x12345", 0x2345}, {"#versionx7F", 0x7F},
    };
    for (const auto& c : cases)
    {
        compiler.ParseDirective(c.line);
        EXPECT_EQ(compiler.timingVersion(), c.version) << c.line;
    }
}

// A leading f stores the float's bit pattern: f1.5 is held as 0x3FC00000, which GetVariable
// returns as 1069547520 and GetVariableFloat reads back as 1.5, while "f" or "0x" with no digits
// gives 0. A repeated name adds a second entry instead of replacing the first; with half at index
// 0, the first mask sits at index 1 and the 99 lands at index 6, while lookups keep finding index
// 1.
TEST_F(AssemblerTest, VariablesStoreIntegersHexAndFloatBits)
{
    EXPECT_EQ(compile("#var half f1.5\n"
                      "#var mask 0x1F\n"
                      "#var offset -5\n"
                      "#var lone f\n"
                      "#var zero 0x\n"
                      "#var big 0xFFFFFFFF\n"
                      "#var mask 99\n"
                      "#stringvar title Full_frame extra\n"
                      "#stringvar title second\n"),
              0)
        << messages();
    EXPECT_EQ(compiler.GetVariable("half"), 1069547520);
    EXPECT_FLOAT_EQ(compiler.GetVariableFloat("half"), 1.5f);
    EXPECT_EQ(compiler.GetVariable("mask"), 31);  // the first of two equal names wins
    EXPECT_EQ(compiler.GetVariable("offset"), -5);
    EXPECT_EQ(compiler.GetVariable("lone"), 0);
    EXPECT_EQ(compiler.GetVariable("zero"), 0);
    // GetVariable returns a signed int, so the full 32-bit 0xFFFFFFFF is checked through the
    // unsigned value at the found index instead.
    EXPECT_EQ(compiler.variableValue(compiler.FindVariable("big")), 0xFFFFFFFFu);
    EXPECT_EQ(compiler.FindVariable("mask"), 1);
    EXPECT_EQ(compiler.variableName(6)[0], 'm');
    // Only the first word after the string variable's name is stored, and the later "title" entry
    // does not replace it.
    EXPECT_STREQ(compiler.GetStringVariable("title"), "Full_frame");
    // A missing name gives -1, -1.0 or "NOT DEFINED"; a variable that really holds -1 reads the
    // same through GetVariable, so only FindVariable returning -1 shows that a name is absent.
    EXPECT_EQ(compiler.GetVariable("missing"), -1);
    EXPECT_FLOAT_EQ(compiler.GetVariableFloat("missing"), -1.0f);
    EXPECT_STREQ(compiler.GetStringVariable("missing"), "NOT DEFINED");
    EXPECT_EQ(compiler.FindStringVariable("missing"), -1);
}

// Program labels first, second and third sit at addresses 0, 1 and 2. The #opcodes section exports
// third, first and second in that order, uses only the first word of a line and gives the blank
// line no slot; #address then exports two more labels.
TEST_F(AssemblerTest, SectionsExportProgramLabels)
{
    EXPECT_EQ(compile("0000000000000000 first: return\n"
                      "0000000000000000 second: return\n"
                      "0000000000000011 third: return\n"
                      "#opcodes\n"
                      "third trailing words\n"
                      "\n"
                      "first\n"
                      "second\n"
                      "#address\n"
                      "  second\n"
                      "third\n"),
              0)
        << messages();
    // "first" resolves to index 0, so its slot counts as free and "second" takes it again.
    EXPECT_EQ(compiler.FindOpcode("third"), 0);
    EXPECT_EQ(compiler.FindOpcode("second"), 1);
    EXPECT_EQ(compiler.FindOpcode("first"), -1);
    // Slot 1 holds second's address, 1, and slot 2 was never filled, so it reads 0.
    EXPECT_EQ(compiler.opcodeValue(1), 1);
    EXPECT_EQ(compiler.opcodeValue(2), 0);
    // Blanks before the label become part of the stored name.
    EXPECT_EQ(compiler.FindAddress("second"), -1);
    EXPECT_EQ(compiler.FindAddress("  second"), 0);
    EXPECT_EQ(compiler.FindAddress("third"), 1);
    // Slot 1 of the address table holds third's program address, 2.
    EXPECT_EQ(compiler.addressValue(1), 2);
}

// An exported label that is absent from the program is reported in a banner together with the
// offending source line, compile returns 1, and no address entry is added.
TEST_F(AssemblerTest, ExportingAnUnknownLabelReportsIt)
{
    EXPECT_EQ(compile("0000000000000000 first: return\n#address\nghost\n"), 1);
    EXPECT_NE(messages().find("\n***************** Label ghost not found ***\n\n"), std::string::npos);
    EXPECT_NE(messages().find("Line 3: ghost\n"), std::string::npos);
    EXPECT_EQ(compiler.FindAddress("ghost"), -1);
}

// A description field bound to an exported opcode whose program address is 0 is reported as
// missing, since an entry holding 0 reads as an empty slot.
TEST_F(AssemblerTest, EntryZeroCannotBeExportedToADescription)
{
    tcDataFieldList fields;
    fields.append(eeFieldOpcode, "start", 0);
    fields.terminate();
    EXPECT_EQ(compile("0000000000000000 start: return\n#opcodes\nstart\n", fields.fields()), 1);
    EXPECT_NE(messages().find("Missing OpCode <start>\n"), std::string::npos);
}

// Once #address is seen, every following line is a label to export, so the program-looking line is
// not assembled: the length stays 2 and the line's first word is reported as an unknown label.
TEST_F(AssemblerTest, ProgramLinesAfterASectionAreSectionLines)
{
    EXPECT_EQ(compile("0000000000000000 first: return\n"
                      "0000000000000000 second: return\n"
                      "#address\n"
                      "0000000000000000 seta 3\n"),
              1);
    EXPECT_EQ(compiler.programLength(), 2);
    EXPECT_NE(messages().find("Label 0000000000000000 not found"), std::string::npos);
}

// Both tables are filled to kTableSlots entries without error; one more of each is refused with
// one error apiece, the refused name cannot be found, and the last entries stored, v1023 and
// s1023, stay readable.
TEST_F(AssemblerTest, VariableTablesRefuseBeyondTheirSlots)
{
    char line[timing::kTextSize];
    for (int i = 0; i < timing::kTableSlots; ++i)
    {
        std::snprintf(line, sizeof line, "#var v%d %d", i, i);
        compiler.ParseDirective(line);
        std::snprintf(line, sizeof line, "#stringvar s%d t%d", i, i);
        compiler.ParseDirective(line);
    }
    EXPECT_EQ(compiler.errorCount(), 0);
    compiler.ParseDirective("#var extra 1");
    compiler.ParseDirective("#stringvar extra x");
    EXPECT_EQ(compiler.errorCount(), 2);
    EXPECT_EQ(compiler.FindVariable("extra"), -1);
    EXPECT_EQ(compiler.GetVariable("v1023"), 1023);
    EXPECT_STREQ(compiler.GetStringVariable("s1023"), "t1023");
}

}  // namespace
