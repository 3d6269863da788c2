// Tests of the program listing and the test-vector file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "seqforge/timing_compiler.h"
#include "tests/seqforge/output_test_support.h"

using output_test::CaptureMessage;
using output_test::gMessages;
using output_test::kFixtures;
using output_test::ReadFile;
using output_test::tcScratchDir;

namespace
{

// The two title lines that follow the header in every listing; any program lines come after them.
const char* const kColumnTitles =
    "Addr   binary   vector         label              opcode           target      cnt  \n"
    "------------------------------------------------------------------------------------\n";

// Splits text at newlines; a final newline yields no empty last element, while blank lines inside
// the text stay as empty strings.
std::vector<std::string> Lines(const std::string& aText)
{
    std::vector<std::string> lines;
    std::istringstream stream(aText);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Each test starts with no captured messages; the compiler reports through CaptureMessage, and the
// tests read that text back from gMessages.
class Listing : public testing::Test
{
protected:
    void SetUp() override { output_test::ClearMessages(); }

    // Compiles the source in the scratch directory, writes the listing there as out.lst, expects
    // success and returns the file's text.
    std::string listingOf(const std::string& aSource)
    {
        output_test::CompileSource(mCompiler, mScratch, aSource);
        const std::string path = mScratch.path("out.lst");
        EXPECT_EQ(mCompiler.WriteListingFile(path.c_str()), 0);
        return ReadFile(path);
    }

    tcTimingCompiler mCompiler{CaptureMessage};
    tcScratchDir mScratch;
};

TEST_F(Listing, ShowsHeaderProgramAndAllTables)
{
    const std::string source = ReadFile(kFixtures + "/listing_worked.tim");
    // The whole listing must match the stored expected file byte for byte.
    EXPECT_EQ(listingOf(source), ReadFile(kFixtures + "/listing_worked.lst"));
    EXPECT_EQ(mCompiler.errorCount(), 0) << gMessages;
}

// With no source, the header shows the default name, the default base and a 1 ns clock, and only
// titles follow, since there are no program lines and both tables are empty.
TEST_F(Listing, EmptyModelHasOnlyHeaderTitlesAndSectionTitles)
{
    EXPECT_EQ(listingOf(""), std::string("Program Listing File:\n"
                                         "   Name = noname, Base = ./tcnobase.h\n"
                                         "   Clock Period = 1.000 nsec (1000.000 MHz)\n"
                                         "\n") +
                                 kColumnTitles +
                                 "\n\n======= Opcodes ======\n"
                                 "\n\n======= Addresses ======\n");
}

TEST_F(Listing, ClockPeriodAndFrequency)
{
    const std::pair<const char*, const char*> cases[] = {
        {"#clock 10\n", "   Clock Period = 10.000 nsec (100.000 MHz)"},
        {"#clock 8\n", "   Clock Period = 8.000 nsec (125.000 MHz)"},
        {"#clock 2.5\n", "   Clock Period = 2.500 nsec (400.000 MHz)"},
    };
    for (const auto& [source, expected] : cases)
    {
        SCOPED_TRACE(source);
        const std::vector<std::string> lines = Lines(listingOf(source));
        ASSERT_GT(lines.size(), 2u);
        EXPECT_EQ(lines[2], expected);
    }
}

// A label longer than its column pushes the later columns of that line to the right.
TEST_F(Listing, ProgramLinesShowCountsAndWideLabels)
{
    const std::vector<std::string> lines = Lines(listingOf("0000000000000000 averyveryverylonglabel: seta 2048\n"
                                                           "0000000000000000 setb 5\n"
                                                           "0000000000000000 setb 2048\n"
                                                           "0000000000000000 waitt 3 F\n"
                                                           "0000000000000000 jump averyveryverylonglabel 0\n"));
    // Six header lines, five program lines, and six lines for the two table titles, each title
    // preceded by two empty lines.
    ASSERT_EQ(lines.size(), 6u + 5 + 6);
    const std::vector<std::string> program(lines.begin() + 6, lines.begin() + 11);
    // The count column shows the source's value, so seta 2048 still lists 2048 though the word's
    // operand bits are zero; waitt 3 shows 6, input 3 shifted up one bit; and the jump back to
    // address 0 with flag 0 encodes as all zeros.
    EXPECT_EQ(program, (std::vector<std::string>{
                           "000 : 20000000 00000000 : averyveryverylonglabel : seta                              2048",
                           "001 : 30050000 00000000 :                  : setb                              5",
                           "002 : 30000000 00000000 :                  : setb                              2048",
                           "003 : 80060000 00000000 :                  : waitt                             6",
                           "004 : 00000000 00000000 :                  : jump             averyveryverylonglabel 0",
                       }));
}

// With no path, the listing goes to Timing plus the model's name plus .lst in the current
// directory; a path in a missing directory returns -1, reports the path and counts one error.
TEST_F(Listing, DefaultNameAndUnwritablePath)
{
    output_test::CompileSource(mCompiler, mScratch, "#name lstDefaultName\n");
    const std::string expected = "TiminglstDefaultName.lst";
    std::filesystem::remove(expected);
    EXPECT_EQ(mCompiler.WriteListingFile(nullptr), 0);
    const std::vector<std::string> lines = Lines(ReadFile(expected));
    std::filesystem::remove(expected);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[1], "   Name = lstDefaultName, Base = ./tcnobase.h");

    output_test::ClearMessages();
    const std::string unwritable = mScratch.path("no_such_dir/out.lst");
    EXPECT_EQ(mCompiler.WriteListingFile(unwritable.c_str()), -1);
    EXPECT_EQ(gMessages, "Unable to open file <" + unwritable + ">\n");
    EXPECT_EQ(mCompiler.errorCount(), 1);
}

TEST_F(Listing, TestVectorFileListsTheWholeImage)
{
    // set 60 at a 10 ns clock holds for 6 periods: count 5.
    output_test::CompileSource(mCompiler, mScratch, "#clock 10\n0000000000000011 set 60\n");
    // The binary field 0000000000000011 becomes payload 3 in the word 0x10050003.
    ASSERT_EQ(mCompiler.entry(0).word, 0x10050003u);
    const std::string path = mScratch.path("vectors.txt");
    mCompiler.WriteTestVectorFile(path.c_str());
    const std::vector<std::string> lines = Lines(ReadFile(path));
    // Thirteen opening lines, three lines per word for 1024 words and two closing lines make 3087,
    // so every word of the image is written, not just the program.
    ASSERT_EQ(lines.size(), 3087u);

    const std::vector<std::string> head(lines.begin(), lines.begin() + 19);
    // Each word is written as its high and low 16 bits to registers 11 and 12, followed by a D
    // line; words past the program are a000 0000, the NO_OPCODE word.
    EXPECT_EQ(head, (std::vector<std::string>{
                        "# Generated test_vector.txt",
                        "#",
                        "# Place this file in the build directory to simulate the result in tb_seqforge.vhd",
                        "#",
                        "#",
                        "",
                        "W 3 0",
                        "W 4 0",
                        "W 5 0",
                        "W 6 0",
                        "W 9 0",
                        "W 10 0",
                        "",
                        "W 11 1005",
                        "W 12 0003",
                        "D 1 ",
                        "W 11 a000",
                        "W 12 0000",
                        "D 1 ",
                    }));
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "W 11 a000",
                        "W 12 0000",
                        "D 1 ",
                        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line of the listing, split in two.
                        "# TODO: You must finish the following line replacing progstart with the correct "
                        "register value to kick the program into running: ",
                        "W 15 progstart",
                    }));
}

// With no path, the vectors go to test_vector.txt; an unwritable path is reported but, unlike a
// listing, leaves the error count at 0.
TEST_F(Listing, TestVectorFileDefaultNameAndUnwritablePath)
{
    std::filesystem::remove("test_vector.txt");
    mCompiler.WriteTestVectorFile(nullptr);
    const std::string written = ReadFile("test_vector.txt");
    std::filesystem::remove("test_vector.txt");
    EXPECT_EQ(Lines(written).size(), 3087u);

    const std::string unwritable = mScratch.path("no_such_dir/vectors.txt");
    mCompiler.WriteTestVectorFile(unwritable.c_str());
    EXPECT_EQ(gMessages, "Unable to open file <" + unwritable + ">\n");
    EXPECT_EQ(mCompiler.errorCount(), 0);
}

}  // namespace
