// Tests of the dump command: a compiled file's contents printed without hardware, and the checks that tell a file
// read with the wrong description.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "seqforge/little_endian.h"
#include "tests/seqforge/command_line_fixture.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/output_test_support.h"

namespace
{

using namespace cli_test;
using output_test::ReadBytes;

// Compiles the fixture and dumps the result; "-i" may come before the command word, the report
// goes to standard output with nothing on standard error, and each of the five program words is
// decoded on its own line.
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

// With the description given after the command word, the dump shows opcodes in hexadecimal,
// addresses, variables with their float reading, and string variables; 1117028352 is 0x42948000,
// the bit pattern of 74.25.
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
    // A program length of 19 decodes addresses 0x0000 to 0x0012 and stops there.
    EXPECT_EQ(run.out.find("MicroCode : Addr 0x0013"), std::string::npos) << "only the program length is decoded";
}

// Each unreadable input ends the dump with exit status 255 and one line on standard output: a
// missing path cannot be opened, a 100-byte file is too short to read as a record, and a FIFO or a
// directory is refused as not a regular file.
TEST_F(CommandLineTest, DumpEndsWithTheReadersFailureAndNeverWaitsOnAFifo)
{
    // 100 zero bytes, fewer than a whole record.
    WriteText("short.ctf", std::string(100, '\0'));
    ASSERT_EQ(mkfifo("fifo.ctf", 0600), 0);  // opened without a writer, it would block for ever
    fs::create_directory("dir.ctf");
    const struct
    {
        const char* path;
        const char* out;
    } cases[] = {{"nothere.ctf", "Unable to open file <nothere.ctf>\n"},
                 {"short.ctf", "Unable to read file <short.ctf>\n"},
                 {"fifo.ctf", "Unable to open file <fifo.ctf>: not a regular file\n"},
                 {"dir.ctf", "Unable to open file <dir.ctf>: not a regular file\n"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const tsRunOutput run = RunCli({"-i", c.path, "dump"});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, c.out);
    }
}

// The stored program length of a compiled file is rewritten in place; 1024 prints plainly, 1025
// and 0xFFFFFFFF print as stored with a note, and the dump still exits 0.
TEST_F(CommandLineTest, DumpShowsAStoredProgramLengthOutOfRangeAsStoredWithAWord)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    std::vector<std::uint8_t> bytes = ReadBytes("a.ctf");
    const struct
    {
        std::uint32_t stored;
        const char* line;
    } cases[] = {
        {1024, "   Program Length = 1024\n"},
        {1025, "   Program Length = 1025 (out of range: a program holds at most 1024 words)\n"},
        {0xFFFFFFFF, "   Program Length = 4294967295 (out of range: a program holds at most 1024 words)\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Only the four length bytes change between cases, written little-endian at the default
        // layout's offset, so every other byte is the compiled file's own.
        WriteLittleEndian32(&bytes[kDefaultProgramLengthOffset], c.stored);
        output_test::WriteFile("odd.ctf", std::string(bytes.begin(), bytes.end()));
        const tsRunOutput run = RunCli({"-i", "odd.ctf", "dump"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    }
}

// A file laid out by a description and dumped without it draws two warnings on standard error, one
// comparing its size with the default layout's and one about the checksum, while the exit status
// stays 0.
TEST_F(CommandLineTest, DumpWarnsOfAFileWrittenWithAnotherDescription)
{
    // As in the README's steps: the example compiled with its description, then dumped without it.
    const std::string description = kExamples + "/sequencer.desc";
    fs::copy_file(kExamples + "/sequencer.tim", "sequencer.tim");
    ASSERT_EQ(RunCli({"-d", description, "compile", "-i", "sequencer.tim"}).status, 0);
    // The file size is read here to build the exact text of the size warning.
    const std::uintmax_t size = fs::file_size("sequencer.ctf");
    const tsRunOutput wrong = RunCli({"-i", "sequencer.ctf", "dump"});
    EXPECT_EQ(wrong.status, 0);
    EXPECT_NE(wrong.err.find("Warning: sequencer.ctf holds " + std::to_string(size) +
                             " bytes, but the output description lays out " + std::to_string(kDefaultRecordSize) +
                             ": was it written with another description (-d)?\n"),
              std::string::npos)
        << wrong.err;
    EXPECT_NE(wrong.err.find("Warning: sequencer.ctf: checksum 0x"), std::string::npos) << wrong.err;

    // Given the same description, the dump raises neither warning.
    const tsRunOutput right = RunCli({"-d", description, "-i", "sequencer.ctf", "dump"});
    EXPECT_EQ(right.status, 0);
    EXPECT_EQ(right.err, "");

    // A file of the right size whose checksum does not cover its bytes: another layout of the same length.
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    std::vector<std::uint8_t> bytes = ReadBytes("a.ctf");
    // Flipping the low bit of the first byte keeps the size right, so only the checksum warning
    // may appear.
    bytes[0] ^= 1;
    output_test::WriteFile("a.ctf", std::string(bytes.begin(), bytes.end()));
    const tsRunOutput changed = RunCli({"-i", "a.ctf", "dump"});
    EXPECT_EQ(changed.err.find("holds"), std::string::npos) << changed.err;
    EXPECT_NE(changed.err.find("Warning: a.ctf: checksum 0x"), std::string::npos) << changed.err;
}

}  // namespace
