// Tests of #define substitution, define lines and #repeat counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/seqforge/assembler_fixture.h"

namespace
{

struct PreprocessCase
{
    const char* defines;  // define lines run first, one per line
    const char* input;
    const char* output;
    int repeat;
};

class PreprocessTest : public AssemblerTest, public ::testing::WithParamInterface<PreprocessCase>
{
};

TEST_P(PreprocessTest, RewritesTheLine)
{
    const PreprocessCase& c = GetParam();
    std::string defines = c.defines;
    // Splits the define lines at each newline. When find returns npos, substr takes the rest of
    // the string and start jumps to the end, which stops the loop, so an empty string runs no
    // define at all.
    std::size_t start = 0;
    while (start < defines.size())
    {
        const std::size_t end = defines.find('\n', start);
        // The buffer is zeroed, then filled with at most kTextSize - 1 characters, so it always
        // ends in a terminator even for an overlong line; PreprocessLine rewrites it in place.
        char line[timing::kTextSize] = {};
        const std::string one = defines.substr(start, end - start);
        std::strncpy(line, one.c_str(), sizeof line - 1);
        // A define line itself reports a repeat count of 1.
        ASSERT_EQ(compiler.PreprocessLine(line), 1);
        start = end == std::string::npos ? defines.size() : end + 1;
    }
    char line[timing::kTextSize] = {};
    std::strncpy(line, c.input, sizeof line - 1);
    // The value returned is the repeat count: 1 for an ordinary line, the count of a #repeat line,
    // or 0 when that count is not a number.
    EXPECT_EQ(compiler.PreprocessLine(line), c.repeat);
    EXPECT_STREQ(line, c.output);
    EXPECT_EQ(compiler.errorCount(), 0);
}

// These cases pin down how substitution matches. "jump A A" changes only the first A. LOOP is
// replaced inside LOOPING. With X defined twice, the earlier value wins. PROGRAMSIZE becomes 1024
// with no define line. A #repeat count drops its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Lines, PreprocessTest,
    ::testing::Values(PreprocessCase{"", "0000000000000000 seta PROGRAMSIZE", "0000000000000000 seta 1024", 1},
                      PreprocessCase{"#define FOO 12", "0000000000000000 seta FOO", "0000000000000000 seta 12", 1},
                      PreprocessCase{"#define A 1", "jump A A", "jump 1 A", 1},
                      PreprocessCase{"#define LOOP 7", "x LOOPING: return", "x 7ING: return", 1},
                      PreprocessCase{"#define X 1\n#define X 2", "seta X", "seta 1", 1},
                      // a later define sees what the earlier ones produced
                      PreprocessCase{"#define ONE TWO\n#define TWO 3", "seta ONE", "seta 3", 1},
                      PreprocessCase{"#define COUNT 3", "#repeat COUNT", "#repeat 3", 3},
                      PreprocessCase{"", "#repeat 3", "#repeat 3", 3},
                      PreprocessCase{"", "#repeat -3", "#repeat -3", 3},
                      PreprocessCase{"", "#repeat abc", "#repeat abc", 0}, PreprocessCase{"", "#repeat", "#repeat", 1},
                      PreprocessCase{"", "#repeat   ", "#repeat   ", 1},
                      // a substitution that makes a define line defines
                      PreprocessCase{"#define DEF #define", "DEF NEW 5", "#define NEW 5", 1},
                      // define lines are not substituted
                      PreprocessCase{"#define FOO 12", "#define BAR FOO", "#define BAR FOO", 1}));

// One define line, and the name and value expected in the first entry it adds to the define table.
struct DefineCase
{
    const char* line;
    const char* name;  // nullptr: nothing defined
    const char* value;
};

class DefineLineTest : public AssemblerTest, public ::testing::WithParamInterface<DefineCase>
{
};

TEST_P(DefineLineTest, StoresNameAndValue)
{
    const DefineCase& c = GetParam();
    char line[timing::kTextSize] = {};
    std::strncpy(line, c.line, sizeof line - 1);
    // Only the table is checked here; the return value is not.
    compiler.PreprocessLine(line);
    // The table holds one entry before any define line runs. A refused line therefore leaves the
    // count at 1, and an accepted one lands at define(1).
    if (c.name == nullptr)
    {
        EXPECT_EQ(compiler.defineCount(), 1);
        return;
    }
    ASSERT_EQ(compiler.defineCount(), 2);
    EXPECT_EQ(compiler.define(1).name, c.name);
    EXPECT_EQ(compiler.define(1).value, c.value);
}

// A blank and a minus before the value are dropped, so " -5" stores "5". Leading digits of a name
// are dropped, so "9NAME" stores "NAME". Tabs separate like spaces, and the rest of the line,
// inner spaces included, is the value.
INSTANTIATE_TEST_SUITE_P(
    Lines, DefineLineTest,
    ::testing::Values(DefineCase{"#define FOO 12", "FOO", "12"}, DefineCase{"#define FOO", "FOO", ""},
                      DefineCase{"#define FOO ", "FOO", ""}, DefineCase{"#define FOO 1 2 3", "FOO", "1 2 3"},
                      DefineCase{"#define FOO  -5", "FOO", "5"}, DefineCase{"#define FOO\t\tbar baz", "FOO", "bar baz"},
                      DefineCase{"#define   9NAME v", "NAME", "v"}, DefineCase{"#define", nullptr, nullptr},
                      DefineCase{"#define ", nullptr, nullptr}, DefineCase{"#define 123", nullptr, nullptr}));

TEST_F(AssemblerTest, DefinesApplyToEveryLaterLineOfTheSource)
{
    EXPECT_EQ(compile("#define FOO 12\n"
                      "#define TARGET start\n"
                      "0000000000000000 start: seta FOO\n"
                      "0000000000000000 loopa TARGET\n"
                      "#repeat 3\n"
                      "0000000000000001 setb FOO\n"
                      "0000000000000000 seta PROGRAMSIZE\n"),
              0)
        << messages();
    // Six words in all: start and loopa, three copies of the setb line from the #repeat before it,
    // then the PROGRAMSIZE line. The #repeat copies only the line that follows it.
    EXPECT_EQ(compiler.programLength(), 6);
    EXPECT_EQ(word(0), 0x200C0000u);
    EXPECT_EQ(word(1), 0x40000000u);
    for (int i = 2; i < 5; ++i)
    {
        EXPECT_EQ(word(i), 0x300C0001u);
    }
    EXPECT_EQ(word(5), 0x24000000u);
}

TEST_F(AssemblerTest, RepeatCopiesCountInTheLineNumbers)
{
    // compile returns the number of errors, one here for the last source line.
    EXPECT_EQ(compile("#repeat 2\n0000000000000000 seta 1\n0000000000000000 seta 0\n"), 1);
    // Stored lines: the #repeat line, two copies, then the faulty line as the fourth.
    EXPECT_NE(messages().find("Line 4: 0000000000000000 seta 0\n"), std::string::npos) << messages();
}

TEST_F(AssemblerTest, SubstitutionPastTheTextCapacityIsAnErrorAndCut)
{
    // The comment line grows from 108 characters to 304 when LONG becomes 200 ones. The message
    // then shows the cut line from its start.
    const std::string longValue(200, '1');
    const std::string source = "#define LONG " + longValue + "\n" + "// " + std::string(100, 'c') + " LONG\n";
    EXPECT_EQ(compile(source), 1);
    EXPECT_NE(messages().find("after #define substitution"), std::string::npos) << messages();
    EXPECT_NE(messages().find("Line 2: // ccc"), std::string::npos);
}

TEST_F(AssemblerTest, DefineTableRefusesBeyondItsSlots)
{
    char line[timing::kTextSize];
    // The loop adds kTableSlots - 1 defines to the entry present before any define line, filling
    // every slot.
    for (int i = 1; i < timing::kTableSlots; ++i)
    {
        std::snprintf(line, sizeof line, "#define D%d %d", i, i);
        compiler.PreprocessLine(line);
    }
    EXPECT_EQ(compiler.defineCount(), timing::kTableSlots);
    // Cleared so that messages() holds only the refusal. The refusal prints a message but does not
    // count as an error.
    output_test::ClearMessages();
    std::snprintf(line, sizeof line, "#define ONE_TOO_MANY 1");
    compiler.PreprocessLine(line);
    EXPECT_EQ(compiler.defineCount(), timing::kTableSlots);
    EXPECT_EQ(messages(), "\n******* Too many #defines ***\n\n");
    EXPECT_EQ(compiler.errorCount(), 0);
}

}  // namespace
