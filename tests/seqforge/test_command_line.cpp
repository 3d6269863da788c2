// Tests of the seqforge command line, run in-process through RunSeqforge inside a scratch directory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/captured_streams.h"
#include "seqforge/command_line.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/output_test_support.h"

namespace fs = std::filesystem;

namespace
{

const std::string kFixtures = SEQFORGE_FIXTURES;
const std::string kExamples = SEQFORGE_EXAMPLES;

const std::string kUsage = "Usage: seqforge [-d timing_def] [-a FPGAAddr] [-i infile] <command>\n"
                           "Supported Commands\n"
                           "    compile        : compile a .tim file and write to outfile .bin\n"
                           "    load           : load a .tim or .ctf file to FPGA\n"
                           "    decode         : decode microcode loaded in FPGA\n"
                           "    cat            : clear and trap PC\n"
                           "    setjump        : set jump address\n"
                           "\n";

struct tsRunOutput
{
    int status;
    std::string out;
    std::string err;
};

// Runs seqforge's command line with "seqforge" and args as its arguments, in this process.
int RunSeqforgeWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "seqforge");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
    {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return RunSeqforge(static_cast<int>(args.size()), argv.data());
}

tsRunOutput RunCli(std::vector<std::string> args)
{
    tcCapturedStreams streams;
    const int status = RunSeqforgeWith(std::move(args));
    streams.finish();
    return {status, streams.out(), streams.err()};
}

using output_test::LittleEndianAt;
using output_test::ReadBytes;

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every test runs in a directory of its own, so the files that compile writes can be checked and vanish.
class CommandLineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mPreviousDirectory = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "seqforge_cli_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mScratch = pattern;
        fs::current_path(mScratch);
    }

    void TearDown() override
    {
        fs::current_path(mPreviousDirectory);
        fs::remove_all(mScratch);
    }

    static void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path mPreviousDirectory;
    fs::path mScratch;
};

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
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--help", "compile"}, {"-a", "10", "--help", "load"}})
    {
        SCOPED_TRACE(testing::PrintToString(args));
        const tsRunOutput run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: seqforge [-d timing_def] [-a FPGAAddr] [-i infile] <command>\n", 0), 0U);
        for (const char* command : {"compile", "load", "decode", "dump", "verify", "cat", "setjump"})
        {
            EXPECT_NE(run.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        }
    }
    EXPECT_TRUE(fs::is_empty(mScratch));  // nothing compiled
}

TEST_F(CommandLineTest, ArgumentChecksAndDispatchMessages)
{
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
    const std::vector<std::vector<std::string>> cases = {{"-z", "compile"}, {"compile", "-a"}};
    for (const std::vector<std::string>& args : cases)
    {
        SCOPED_TRACE(args.front() + " " + args.back());
        const tsRunOutput run = RunCli(args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
        const std::string ours = "Unknown option '?' (63)\n" + kUsage;
        ASSERT_TRUE(EndsWith(run.err, ours)) << run.err;
        const std::string parserComplaint = run.err.substr(0, run.err.size() - ours.size());
        EXPECT_EQ(parserComplaint.rfind("seqforge: ", 0), 0u) << parserComplaint;
        EXPECT_TRUE(EndsWith(parserComplaint, "\n")) << parserComplaint;
    }
}

TEST(CoreAddressTest, HexWithOrWithoutPrefixAndNoAddress)
{
    EXPECT_EQ(ParseCoreAddress("0x43C00000"), 0x43C00000u);
    EXPECT_EQ(ParseCoreAddress("43c00000"), 0x43C00000u);
    EXPECT_EQ(ParseCoreAddress("0XFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseCoreAddress("10"), 0x10u);
    // All of these count as no address.
    EXPECT_EQ(ParseCoreAddress("0"), 0u);
    EXPECT_EQ(ParseCoreAddress("0x0"), 0u);
    EXPECT_EQ(ParseCoreAddress("zz"), 0u);
    EXPECT_EQ(ParseCoreAddress(""), 0u);
    EXPECT_EQ(ParseCoreAddress("100000000"), 0u);
}

TEST_F(CommandLineTest, CompileMatchesCaseInsensitivelyAndWritesBesideTheInput)
{
    for (const char* word : {"COMPILE", "compiler", "Compile1"})
    {
        SCOPED_TRACE(word);
        fs::create_directory("src");
        fs::copy_file(kFixtures + "/cli_exports.tim", "src/a.tim");

        const tsRunOutput run = RunCli({word, "-i", "src/a.tim"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("Reading input file: <src/a.tim>\n"), std::string::npos) << run.out;
        EXPECT_TRUE(fs::exists("src/a.lst"));
        ASSERT_EQ(fs::file_size("src/a.ctf"), kDefaultRecordSize);

        // The built-in description in force: Addr1 to Addr4, then the program length.
        const std::vector<uint8_t> ctf = ReadBytes("src/a.ctf");
        for (uint32_t n = 0; n < kDefaultAddresses; ++n)
        {
            EXPECT_EQ(LittleEndianAt(ctf, kDefaultAddressOffset + 4 * n), n + 1);
        }
        EXPECT_EQ(LittleEndianAt(ctf, kDefaultProgramLengthOffset), 5u);
        fs::remove_all("src");
    }
}

TEST_F(CommandLineTest, CompileOfAMissingInputStillWritesBothFiles)
{
    const tsRunOutput run = RunCli({"compile", "-i", "nothere.tim"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out.rfind("Unable to open file <nothere.tim>\n", 0), 0u) << run.out;
    EXPECT_EQ(fs::file_size("nothere.ctf"), kDefaultRecordSize);
    EXPECT_TRUE(fs::exists("nothere.lst"));
}

TEST_F(CommandLineTest, CompileOfADirectoryIsRefusedLikeAnInputThatDoesNotOpen)
{
    fs::create_directory("dir.tim");
    const tsRunOutput run = RunCli({"compile", "-i", "dir.tim"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out.rfind("Unable to open file <dir.tim>\n", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("Reading input file"), std::string::npos) << run.out;
}

TEST_F(CommandLineTest, CompileWithADescriptionOfAnAbsurdRecordWritesNoCompiledFile)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    WriteText("huge.desc", "program\npad 99999999999999999999\nchecksum\nterminate\n");
    const tsRunOutput run = RunCli({"-d", "huge.desc", "compile", "-i", "a.tim"});
    EXPECT_EQ(run.err, "BuildDataFieldsFromDescFile: record of 4294971395 bytes exceeds the 1048576 bytes a compiled "
                       "timing file may hold\nGenerateOutputFile apDataFields was null\n");
    EXPECT_FALSE(fs::exists("a.ctf"));
    EXPECT_TRUE(fs::exists("a.lst"));
}

// Runs seqforge in a child process whose files may grow to aFileLimit bytes at most, as on a full file system:
// a write beyond the limit fails with EFBIG. The child's standard output and error come back in out.
tsRunOutput RunCliWithFileLimit(std::vector<std::string> args, rlim_t aFileLimit)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        return {-1, "", "pipe failed"};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {aFileLimit, aFileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int status = RunSeqforgeWith(std::move(args));
        std::fflush(nullptr);
        _exit(status);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    {
        out.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

TEST_F(CommandLineTest, FailedWritesAreErrorsAndLeaveThePreviousFilesAsTheyWere)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    const std::vector<uint8_t> goodCompiled = ReadBytes("a.ctf");
    const std::vector<uint8_t> goodListing = ReadBytes("a.lst");
    const std::vector<uint8_t> source = ReadBytes("a.tim");
    WriteText("a.tim", "#name changed\n" + std::string(source.begin(), source.end()));

    const tsRunOutput run = RunCliWithFileLimit({"compile", "-i", "a.tim"}, 100);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("Unable to write file <a.ctf>: File too large\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Unable to write file <a.lst>: File too large\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes("a.ctf"), goodCompiled);
    EXPECT_EQ(ReadBytes("a.lst"), goodListing);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ctf", "a.lst", "a.tim"})) << "no temporary file stays behind";

    // A source that could not be read stays -1 whatever the outputs did.
    EXPECT_EQ(RunCliWithFileLimit({"compile", "-i", "missing.tim"}, 100).status, 255);
}

TEST_F(CommandLineTest, ADeviceIsWrittenInPlaceAndAFullOneIsAnError)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    fs::create_symlink("/dev/full", "a.ctf");
    fs::create_symlink("/dev/null", "a.lst");
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Unable to write file <a.ctf>: No space left on device\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_symlink("a.ctf"));
    EXPECT_TRUE(fs::is_symlink("a.lst"));
}

TEST_F(CommandLineTest, ReplacingFollowsALinkAndKeepsThePermissions)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    fs::create_directory("kept");
    WriteText("kept/a.ctf", "old");
    fs::permissions("kept/a.ctf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("kept/a.ctf", "a.ctf");
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::is_symlink("a.ctf"));
    EXPECT_EQ(fs::file_size("kept/a.ctf"), kDefaultRecordSize);
    EXPECT_EQ(fs::status("kept/a.ctf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(CommandLineTest, DumpPrintsHeaderSymbolsAndMicrocodeOfACompiledFile)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    const tsRunOutput run = RunCli({"-i", "a.ctf", "dump"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The file holds no base and no clock period: those show what the reader starts from.
    EXPECT_EQ(run.out, "Compiled Timing File: <a.ctf>\n"
                       "   Message Version = 0\n"
                       "   Timing Version = 0x0000\n"
                       "   Name = noname\n"
                       "   Base = nobase\n"
                       "   Clock Period = 1.000 nsec\n"
                       "   Program Length = 5\n"
                       "\n\n======= Opcodes ======\n"
                       "\n\n======= Addresses ======\n"
                       "Addr1 = 1\nAddr2 = 2\nAddr3 = 3\nAddr4 = 4\n"
                       "\n\n======= MicroCode ======\n"
                       "MicroCode : Addr 0x0000 : Pyld 0x0001 : REPEAT 9\n"
                       "MicroCode : Addr 0x0001 : Pyld 0x0000 : SETA 0x0004\n"
                       "MicroCode : Addr 0x0002 : Pyld 0x0002 : LOOPA 0x0002\n"
                       "MicroCode : Addr 0x0003 : Pyld 0x0000 : WAITT : RISING_EDGE 1 : INPUT_SEL 0x0002, "
                       "KEEP_STATE 0x0001\n"
                       "MicroCode : Addr 0x0004 : Pyld 0x0000 : JUMP 0x0000, ALT ADDR 1\n");
    EXPECT_EQ(ReadBytes("a.ctf").size(), kDefaultRecordSize) << "dump only reads";
}

TEST_F(CommandLineTest, DumpShowsEveryTableOfADescribedFileAndVariablesAsFloats)
{
    const std::string description = kExamples + "/sequencer.desc";
    fs::copy_file(kExamples + "/sequencer.tim", "sequencer.tim");
    ASSERT_EQ(RunCli({"-d", description, "compile", "-i", "sequencer.tim"}).status, 0);
    const tsRunOutput run = RunCli({"dump", "-d", description, "-i", "sequencer.ctf"});
    EXPECT_EQ(run.status, 0);
    for (const char* expected :
         {"   Timing Version = 0x0102\n", "   Name = Seq120MXS\n", "   Program Length = 19\n",
          "\n======= Opcodes ======\nreadrow = 1027c400\nAddr2 = 600d8400\n",
          "\n======= Addresses ======\nAddr1 = 1\nAddr3 = 10\n", "PIXEL_MHZ = 1117028352 (float 74.25)\n",
          "\n======= String Variables ======\nSENSOR = 120MXS\n", "MicroCode : Addr 0x0012 : Pyld"})
    {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
    }
    EXPECT_EQ(run.out.find("MicroCode : Addr 0x0013"), std::string::npos) << "only the program length is decoded";
}

TEST_F(CommandLineTest, DumpEndsWithTheReadersFailure)
{
    WriteText("short.ctf", std::string(100, '\0'));
    const struct
    {
        const char* path;
        const char* out;
    } cases[] = {{"nothere.ctf", "Unable to open file <nothere.ctf>\n"},
                 {"short.ctf", "Unable to read file <short.ctf>\n"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const tsRunOutput run = RunCli({"-i", c.path, "dump"});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(CommandLineTest, AnOutputThisProcessMayNotWriteIsNotReplaced)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root may write any file";
    }
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    WriteText("a.ctf", "kept");
    fs::permissions("a.ctf", fs::perms::owner_read);
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Unable to open file <a.ctf>\n"), std::string::npos) << run.out;
    const std::vector<uint8_t> kept = ReadBytes("a.ctf");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
}

TEST_F(CommandLineTest, OutputNamesReplaceTheLastThreeCharactersOrAppendToShortPaths)
{
    struct tsNaming
    {
        const char* input;
        const char* compiled;
        const char* listing;
    };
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
        RunCli({"compile", "-i", c.input});
        EXPECT_TRUE(fs::exists(c.compiled));
        EXPECT_TRUE(fs::exists(c.listing));
    }
}

TEST_F(CommandLineTest, UnreadableDescriptionWritesTheListingButNoCompiledFile)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    const tsRunOutput run = RunCli({"-d", "missing.desc", "compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 0) << "without a description there is nothing to check the exports against";
    EXPECT_NE(run.err.find("GenerateOutputFile apDataFields was null\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("a.ctf"));
    EXPECT_TRUE(fs::exists("a.lst"));
}

TEST_F(CommandLineTest, ErrorCountsAboveTheStatusRangeAreHeldAt255)
{
    const std::string description = kFixtures + "/cli_program_only.desc";  // no exports, so no extra errors
    for (const int errors : {254, 255, 256})
    {
        SCOPED_TRACE(errors);
        std::string source;
        for (int line = 0; line < errors; ++line)
        {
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
    const tsRunOutput described = RunCli({"-d", kExamples + "/sequencer.desc", "compile", "-i", "sequencer.tim"});
    EXPECT_EQ(described.status, 0) << described.out;
    EXPECT_EQ(described.err, "");
    EXPECT_EQ(fs::file_size("sequencer.ctf"), kExampleDescriptionSize);
}

}  // namespace
