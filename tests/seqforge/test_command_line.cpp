// Tests of the seqforge command line, run in-process through RunSeqforge inside a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "seqforge/command_line.h"
#include "tests/seqforge/command_line_fixture.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/output_test_support.h"

namespace
{

using namespace cli_test;

// The short usage text, expected byte for byte after -h and after an unknown option, so any change
// to the program's usage wording must be copied here. It names five commands, while the long help
// test checks seven dispatched words.
const std::string kUsage = "Usage: seqforge [-d timing_def] [-a FPGAAddr] [-i infile] <command>\n"
                           "Supported Commands\n"
                           "    compile        : compile a .tim file and write to outfile .bin\n"
                           "    load           : load a .tim or .ctf file to FPGA\n"
                           "    decode         : decode microcode loaded in FPGA\n"
                           "    cat            : clear and trap PC\n"
                           "    setjump        : set jump address\n"
                           "\n";

using output_test::LittleEndianAt;
using output_test::ReadBytes;
using output_test::ReadFile;

// The size test runs first so that aText.size() - aTail.size() cannot wrap around when the text is
// shorter. For example, EndsWith("ab", "abc") returns false without calling compare. An empty tail
// matches any text.
bool EndsWith(const std::string& aText, const std::string& aTail)
{
    return aText.size() >= aTail.size() && aText.compare(aText.size() - aTail.size(), aTail.size(), aTail) == 0;
}

// One row of the argument table: a label for the failure trace, the words after the program name,
// and the exact exit status, standard output and standard error expected.
struct tsArgumentCase
{
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

// --help tells what -h's fixed text leaves out: every command the program dispatches, on standard output.
TEST_F(CommandLineTest, LongHelpNamesEveryCommandAndSucceeds)
{
    // --help must win wherever it stands: alone, before a command word, and after an option
    // followed by a command that would otherwise need an input file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--help", "compile"}, {"-a", "10", "--help", "load"}})
    {
        SCOPED_TRACE(testing::PrintToString(args));
        const tsRunOutput run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // rfind starting at position 0 can only match at the start, so this checks that the output
        // begins with the usage line.
        EXPECT_EQ(run.out.rfind("Usage: seqforge [-d timing_def] [-a FPGAAddr] [-i infile] <command>\n", 0), 0U);
        for (const char* command : {"compile", "load", "decode", "dump", "verify", "cat", "setjump"})
        {
            // Each command must open an indented line ("\n  " followed by the word and a space),
            // so a command mentioned only inside another entry's text does not count.
            EXPECT_NE(run.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        }
        // What the short list says wrongly, the long help does not repeat.
        for (const char* untrue : {"outfile .bin", "load a .tim", "clear and trap PC"})
        {
            EXPECT_EQ(run.out.find(untrue), std::string::npos) << untrue;
        }
        // Matched with the help text's exact column spacing, so reflowing the cat entry breaks
        // this check even if its wording stays the same.
        EXPECT_NE(run.out.find("\n  cat      -a     not implemented"), std::string::npos);
    }
    // RunCli runs inside the scratch directory, so an empty directory shows that help compiled
    // nothing and wrote no file.
    EXPECT_TRUE(fs::is_empty(mScratch));  // nothing compiled
}

TEST_F(CommandLineTest, ArgumentChecksAndDispatchMessages)
{
    // The rows fix the dispatch rules. Options may come before or after the command word, the
    // first other word is the command, and later words are ignored. Words match their command by
    // leading characters, ignoring case, so LOADER, CATALOG, VERIFYING and Dumpster select
    // commands and decod is enough for decode, while deco, setjum and verif are unknown. An
    // address of 0 or one that cannot be parsed counts as none, and the last -a wins. For cat and
    // setjump, "not yet implemented" is printed with the word as typed, before the address check
    // that may fail.
    const tsArgumentCase cases[] = {
        {"no arguments", {}, 255, "", "Not enough arguments\n"},
        {"options but no command: description not read",
         {"-d", "missing.desc", "-a", "10"},
         255,
         "",
         "Not enough arguments\n"},
        {"help", {"-h"}, 255, "", kUsage},
        {"help wins over a command", {"-h", "compile", "-i", "a.tim"}, 255, "", kUsage},
        {"compile without -i", {"compile"}, 255, "", "infile not specified\n"},
        {"load without -a", {"load", "-i", "a.ctf"}, 255, "", "Cannot load without specifying FPGA address\n"},
        {"load with -a 0",
         {"-a", "0", "load", "-i", "a.ctf"},
         255,
         "",
         "Cannot load without specifying FPGA address\n"},
        {"load with an unparsable -a",
         {"-a", "zz", "load", "-i", "a.ctf"},
         255,
         "",
         "Cannot load without specifying FPGA address\n"},
        {"load without -i", {"-a", "43c00000", "load"}, 255, "", "infile not specified\n"},
        {"load without a description in force",
         {"-d", "missing.desc", "-a", "10", "-i", "a.ctf", "load"},
         255,
         "",
         "BuildDataFieldsFromDescFile unable to open file missing.desc\n"
         "Cannot load without an output description\n"},
        {"decode without -a", {"decode"}, 255, "", "Cannot decode without specifying FPGA address\n"},
        {"decoder selects decode", {"decoder"}, 255, "", "Cannot decode without specifying FPGA address\n"},
        {"Decod1 selects decode", {"Decod1"}, 255, "", "Cannot decode without specifying FPGA address\n"},
        {"LOADER selects load", {"LOADER"}, 255, "", "Cannot load without specifying FPGA address\n"},
        {"cat without -a",
         {"cat"},
         255,
         "cat not yet implemented\n",
         "Cannot clear and trap without specifying FPGA address\n"},
        {"cat with -a", {"-a", "0x43c00000", "cat"}, 0, "cat not yet implemented\n", ""},
        {"command word before the options, as typed",
         {"CATALOG", "-a", "43c00000"},
         0,
         "CATALOG not yet implemented\n",
         ""},
        {"the last -a counts",
         {"-a", "10", "-a", "0", "cat"},
         255,
         "cat not yet implemented\n",
         "Cannot clear and trap without specifying FPGA address\n"},
        {"arguments after the command are ignored", {"-a", "10", "cat", "decode"}, 0, "cat not yet implemented\n", ""},
        {"setjump without -a",
         {"setjump"},
         255,
         "setjump not yet implemented\n",
         "Cannot setjump without specifying FPGA address\n"},
        {"setjump with -a", {"SetJump", "-a", "1"}, 0, "SetJump not yet implemented\n", ""},
        {"unknown command", {"foo"}, 255, "", "Unknown command foo\n"},
        {"decod is decode: five characters are compared",
         {"decod"},
         255,
         "",
         "Cannot decode without specifying FPGA address\n"},
        {"deco is too short for decode", {"-a", "10", "deco"}, 255, "", "Unknown command deco\n"},
        {"setjum is unknown", {"-a", "10", "setjum"}, 255, "", "Unknown command setjum\n"},
        {"verify without -a", {"verify", "-i", "a.ctf"}, 255, "", "Cannot verify without specifying FPGA address\n"},
        {"verify without -i", {"-a", "10", "VERIFYING"}, 255, "", "infile not specified\n"},
        {"verify without a description in force",
         {"-d", "missing.desc", "-a", "10", "-i", "a.ctf", "verify"},
         255,
         "",
         "BuildDataFieldsFromDescFile unable to open file missing.desc\n"
         "Cannot verify without an output description\n"},
        {"verif is unknown", {"-a", "10", "verif"}, 255, "", "Unknown command verif\n"},
        {"dump without -i", {"-a", "10", "Dumpster"}, 255, "", "infile not specified\n"},
        {"dump without a description in force",
         {"-d", "missing.desc", "-i", "a.ctf", "dump"},
         255,
         "",
         "BuildDataFieldsFromDescFile unable to open file missing.desc\n"
         "Cannot dump without an output description\n"},
    };
    // All rows share one fixture and one scratch directory, so a file left by any row fails the
    // emptiness check after the loop.
    for (const tsArgumentCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const tsRunOutput run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_TRUE(fs::is_empty(mScratch)) << "argument errors must not write any file";
}

TEST_F(CommandLineTest, UnknownOptionFollowsTheParsersOwnComplaint)
{
    // "-z" is an unknown option and a trailing "-a" lacks its value. Both end in the same
    // complaint about '?', whose character code is 63.
    const std::vector<std::vector<std::string>> cases = {{"-z", "compile"}, {"compile", "-a"}};
    for (const std::vector<std::string>& args : cases)
    {
        SCOPED_TRACE(args.front() + " " + args.back());
        const tsRunOutput run = RunCli(args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
        // The program's own part of standard error is its message followed by the full usage.
        // Whatever precedes it belongs to the option parser.
        const std::string ours = "Unknown option '?' (63)\n" + kUsage;
        ASSERT_TRUE(EndsWith(run.err, ours)) << run.err;
        // The size subtraction cannot wrap, because the assertion above stops the case unless
        // run.err ends with ours.
        const std::string parserComplaint = run.err.substr(0, run.err.size() - ours.size());
        EXPECT_EQ(parserComplaint.rfind("seqforge: ", 0), 0u) << parserComplaint;
        EXPECT_TRUE(EndsWith(parserComplaint, "\n")) << parserComplaint;
    }
}

// Hex digits with an optional 0x or 0X prefix are accepted, and leading zeros are allowed. The
// result 0 doubles as "no address", which is why -a 0 is refused like a missing -a.
TEST(CoreAddressTest, HexWithOrWithoutPrefixAndNoAddress)
{
    EXPECT_EQ(ParseCoreAddress("0x43C00000"), 0x43C00000u);
    EXPECT_EQ(ParseCoreAddress("43c00000"), 0x43C00000u);
    EXPECT_EQ(ParseCoreAddress("0XFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseCoreAddress("10"), 0x10u);
    EXPECT_EQ(ParseCoreAddress("0010"), 0x10u);
    // All of these count as no address: a partly read one would map another core.
    for (const char* none : {"0", "0x0", "zz", "", "0x", "100000000", "43C1000G", "0x43C1000G", "43c00000 ", " 10",
                             "-1", "+10", "0x-1", "10\n"})
    {
        SCOPED_TRACE(std::string("'") + none + "'");
        EXPECT_EQ(ParseCoreAddress(none), 0u);
    }
}

TEST_F(CommandLineTest, CompileMatchesCaseInsensitivelyAndWritesBesideTheInput)
{
    for (const char* word : {"COMPILE", "compiler", "Compile1"})
    {
        SCOPED_TRACE(word);
        // The directory is made and removed for each word, so every run starts with no outputs
        // left over from the previous word.
        fs::create_directory("src");
        fs::copy_file(kFixtures + "/cli_exports.tim", "src/a.tim");

        const tsRunOutput run = RunCli({word, "-i", "src/a.tim"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("Reading input file: <src/a.tim>\n"), std::string::npos) << run.out;
        // Both outputs land beside the input inside src, not in the working directory.
        EXPECT_TRUE(fs::exists("src/a.lst"));
        ASSERT_EQ(fs::file_size("src/a.ctf"), kDefaultRecordSize);

        // The built-in description in force: Addr1 to Addr4, then the program length.
        const std::vector<std::uint8_t> ctf = ReadBytes("src/a.ctf");
        for (std::uint32_t n = 0; n < kDefaultAddresses; ++n)
        {
            // The address fields are four-byte little-endian values laid end to end. For example,
            // n = 2 reads offset + 8 and expects 3, the third export of the fixture.
            EXPECT_EQ(LittleEndianAt(ctf, kDefaultAddressOffset + 4 * n), n + 1);
        }
        EXPECT_EQ(LittleEndianAt(ctf, kDefaultProgramLengthOffset), 5u);
        fs::remove_all("src");
    }
}

TEST_F(CommandLineTest, CompileOfAMissingInputStillWritesBothFiles)
{
    // The status is 255 and the open error leads standard output, yet both output files are still
    // produced. The compiled file has the full default record size.
    const tsRunOutput run = RunCli({"compile", "-i", "nothere.tim"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out.rfind("Unable to open file <nothere.tim>\n", 0), 0u) << run.out;
    EXPECT_EQ(fs::file_size("nothere.ctf"), kDefaultRecordSize);
    EXPECT_TRUE(fs::exists("nothere.lst"));
}

TEST_F(CommandLineTest, CompileOfWhatIsNoRegularFileIsRefusedLikeAnInputThatDoesNotOpen)
{
    fs::create_directory("dir.tim");
    // mkfifo makes a named pipe in the scratch directory, so the compile must refuse it by its
    // file type rather than by opening it.
    ASSERT_EQ(mkfifo("fifo.tim", 0600), 0);  // opened without a writer, it would block for ever
    for (const char* input : {"dir.tim", "fifo.tim"})
    {
        SCOPED_TRACE(input);
        const tsRunOutput run = RunCli({"compile", "-i", input});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out.rfind(std::string("Unable to open file <") + input + ">: not a regular file\n", 0), 0u)
            << run.out;
        // The missing "Reading input file" message shows the refusal comes before any reading
        // starts.
        EXPECT_EQ(run.out.find("Reading input file"), std::string::npos) << run.out;
    }
}

TEST_F(CommandLineTest, ADescriptionNotInForceCountsItsMissingCompiledFileAndKeepsTheOldOne)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    const std::vector<std::uint8_t> good = ReadBytes("a.ctf");
    fs::create_directory("dir.desc");
    WriteText("huge.desc", "program\npad 99999999999999999999\nchecksum\nterminate\n");
    const struct
    {
        const char* description;
        const char* why;
    } cases[] = {
        {"missing.desc", ""},
        {"dir.desc", "BuildDataFieldsFromDescFile: dir.desc is not a regular file\n"},
        {"huge.desc", ""},
    };
    // Each description here cannot be put in force: one is absent, one is a directory, and one
    // describes a record too large to hold.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        const tsRunOutput run = RunCli({"-d", c.description, "compile", "-i", "a.tim"});
        // The status counts one error, the compiled file not written, while the listing is still
        // produced.
        EXPECT_EQ(run.status, 1) << "without a description the compiled file is an output not written";
        // For the rows whose why is empty, find("") returns 0, so only dir.desc has a specific
        // message checked here.
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("GenerateOutputFile apDataFields was null\n"), std::string::npos) << run.err;
        // The earlier good compile is the baseline, so the file must still match it byte for byte.
        EXPECT_EQ(ReadBytes("a.ctf"), good) << "the previous compiled file stays";
        EXPECT_TRUE(fs::exists("a.lst"));
    }
}

TEST_F(CommandLineTest, CompileWithADescriptionOfAnAbsurdRecordWritesNoCompiledFile)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    WriteText("huge.desc", "program\npad 99999999999999999999\nchecksum\nterminate\n");
    const tsRunOutput run = RunCli({"-d", "huge.desc", "compile", "-i", "a.tim"});
    // The limit 67108864 is 64 MiB. The oversized pad is reported before output starts, so no .ctf
    // is created at all, unlike the missing-input case.
    EXPECT_EQ(run.err, "BuildDataFieldsFromDescFile: record of 4294971395 bytes exceeds the 67108864 bytes a "
                       "compiled timing file may hold\nGenerateOutputFile apDataFields was null\n");
    EXPECT_FALSE(fs::exists("a.ctf"));
    EXPECT_TRUE(fs::exists("a.lst"));
}

TEST_F(CommandLineTest, ALargeRealLayoutIsCompiled)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    WriteText("padded.desc", "program\npad 2000000\nchecksum\nterminate\n");
    const tsRunOutput run = RunCli({"-d", "padded.desc", "compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The 2,000,000-byte pad stays under the limit, and the file size is the 4096-byte program,
    // plus the pad, plus the 4-byte checksum.
    EXPECT_EQ(fs::file_size("a.ctf"), 4096u + 2000000u + 4u);
}

TEST_F(CommandLineTest, AnOutputThatWouldOverwriteAnInputIsRefusedBeforeAnythingIsWritten)
{
    const std::string source = ReadFile(kFixtures + "/cli_exports.tim");
    WriteText("prog.ctf", source);
    WriteText("prog.lst", source);
    WriteText("src.tim", source);
    // A hard link makes src.ctf the same file as src.tim under a different name, so the refusal
    // must compare files, not just path strings.
    fs::create_hard_link("src.tim", "src.ctf");  // the same file under the output's name
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"compile", "-i", "prog.ctf"}, "Refusing to compile: output file prog.ctf is the input prog.ctf\n"},
        {{"compile", "-i", "prog.lst"}, "Refusing to compile: output file prog.lst is the input prog.lst\n"},
        {{"compile", "-i", "src.tim"}, "Refusing to compile: output file src.ctf is the input src.tim\n"},
        {{"-d", "prog.lst", "compile", "-i", "prog.tim"},
         "Refusing to compile: output file prog.lst is the output description prog.lst\n"},
    };
    // The fourth row's input prog.tim does not exist, yet the refusal still comes first because
    // the listing would overwrite the -d description prog.lst.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        const auto before = fs::last_write_time("src.tim");
        const tsRunOutput run = RunCli(c.args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile("prog.ctf"), source);
        EXPECT_EQ(ReadFile("prog.lst"), source);
        EXPECT_EQ(ReadFile("src.tim"), source);
        // An unchanged modification time shows the input was not even opened for writing.
        EXPECT_EQ(fs::last_write_time("src.tim"), before);
        // No src.lst shows that nothing at all is written once an output collides.
        EXPECT_FALSE(fs::exists("src.lst"));
    }
}

TEST_F(CommandLineTest, OutputNamesReplaceTheLastThreeCharactersOrAppendToShortPaths)
{
    struct tsNaming
    {
        const char* input;
        const char* compiled;
        const char* listing;
    };
    // The last three characters are replaced with ctf or lst whatever they are, so "seq.txt" gives
    // "seq.ctf" and "abc" gives "ctf". Inputs shorter than three characters get ".ctf" and ".lst"
    // appended instead, so "" gives ".ctf".
    const tsNaming cases[] = {
        {"seq.txt", "seq.ctf", "seq.lst"},
        {"sub/x.tim", "sub/x.ctf", "sub/x.lst"},
        {"abc", "ctf", "lst"},
        {"ab", "ab.ctf", "ab.lst"},
        {"a", "a.ctf", "a.lst"},
        {"", ".ctf", ".lst"},
    };
    fs::create_directory("sub");
    for (const tsNaming& c : cases)
    {
        SCOPED_TRACE(std::string("input '") + c.input + "'");
        // None of these inputs exists, so the status is ignored. A failed open still writes both
        // files, as shown above.
        RunCli({"compile", "-i", c.input});
        EXPECT_TRUE(fs::exists(c.compiled));
        EXPECT_TRUE(fs::exists(c.listing));
    }
}

TEST_F(CommandLineTest, ErrorCountsAboveTheStatusRangeAreHeldAt255)
{
    const std::string description = kFixtures + "/cli_program_only.desc";  // no exports, so no extra errors
    // The exit status is the compile error count, held at 255. For example, 254 errors give 254,
    // and 256 errors give 255.
    for (const int errors : {254, 255, 256})
    {
        SCOPED_TRACE(errors);
        std::string source;
        for (int line = 0; line < errors; ++line)
        {
            // Each line is one error.
            source += "0000000000000000 bogus\n";
        }
        WriteText("bogus.tim", source);
        const tsRunOutput run = RunCli({"-d", description, "compile", "-i", "bogus.tim"});
        EXPECT_EQ(run.status, errors > 255 ? 255 : errors);
    }
}

TEST_F(CommandLineTest, ExampleProgramCompilesCleanlyWithBothDescriptions)
{
    fs::copy_file(kExamples + "/sequencer.tim", "sequencer.tim");

    const tsRunOutput builtIn = RunCli({"compile", "-i", "sequencer.tim"});
    EXPECT_EQ(builtIn.status, 0) << builtIn.out;
    EXPECT_EQ(builtIn.err, "");
    EXPECT_EQ(fs::file_size("sequencer.ctf"), kDefaultRecordSize);

    // sequencer.desc field by field: messageversion 2, timingversion 2, name 32, program 4096,
    // programlength 4, two opcodes 4 each, two addresses 4 each, three variables 4 each,
    // stringvar SENSOR 16, pad 2, checksum 4.
    constexpr std::uintmax_t kExampleDescriptionSize = 2 + 2 + 32 + 4096 + 4 + 2 * 4 + 2 * 4 + 3 * 4 + 16 + 2 + 4;
    // The second run rewrites the same sequencer.ctf with the example description's layout, so the
    // size checked below replaces the built-in record's size.
    const tsRunOutput described = RunCli({"-d", kExamples + "/sequencer.desc", "compile", "-i", "sequencer.tim"});
    EXPECT_EQ(described.status, 0) << described.out;
    EXPECT_EQ(described.err, "");
    EXPECT_EQ(fs::file_size("sequencer.ctf"), kExampleDescriptionSize);
}

}  // namespace
