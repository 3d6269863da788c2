// INIReader: values by section and key with defaults for missing files, sections, keys and malformed values.
#include "boardio/ini_reader.h"
#include "logsink/captured_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

class tcIniReaderTest : public ::testing::Test
{
protected:
    // The path includes the process id so that runs in parallel do not share a file. TearDown
    // removes it after each test.
    void SetUp() override { mPath = ::testing::TempDir() + "platform_ini_" + std::to_string(::getpid()) + ".ini"; }
    void TearDown() override { std::remove(mPath.c_str()); }
    INIReader read(const std::string& aText)
    {
        // The temporary stream is closed at the end of this statement, so the text is flushed to
        // disk before INIReader opens the file.
        std::ofstream(mPath) << aText;
        return INIReader(mPath);
    }
    std::string mPath;
};

TEST_F(tcIniReaderTest, ReadsNumbersBySectionAndKeyWithoutRegardToCase)
{
    // Section and key names match without regard to case, as the lookups of "settings" and
    // "OFFSET" show; hex is accepted.
    const INIReader reader = read("[Settings]\nExposure = 1000\nlanes=0x0FFFFFFF\nOffset=-12\n"
                                  "[Voltages_Max]\n3V8_DIV2 = 2.5\n");
    EXPECT_EQ(reader.ParseError(), 0);
    EXPECT_EQ(reader.GetInteger("Settings", "Exposure", 7), 1000);
    EXPECT_EQ(reader.GetInteger("settings", "OFFSET", 7), -12);
    EXPECT_EQ(reader.GetUnsignedInteger("Settings", "Lanes", 7), 0x0FFFFFFFUL);
    EXPECT_DOUBLE_EQ(reader.GetReal("Voltages_Max", "3V8_DIV2", 1.995), 2.5);
    // A missing key in a present section, and a key in a missing section, both give the caller's
    // default.
    EXPECT_DOUBLE_EQ(reader.GetReal("Voltages_Max", "5V_VIN_DIV2", 2.625), 2.625);
    EXPECT_DOUBLE_EQ(reader.GetReal("Voltages_Min", "3V8_DIV2", 1.805), 1.805);
}

TEST_F(tcIniReaderTest, ValuesThatAreNoNumberOfTheTypeGiveTheDefault)
{
    struct tsCase
    {
        const char* value;
        long integer;
        unsigned long unsignedInteger;
        double real;
    };
    // Traced rows: "-1" is a valid signed integer and real but not an unsigned one, so the
    // unsigned getter gives 99. "12abc" and "" give the default for all three types. "2.75" is a
    // real only. "0x10" is 16 for all three.
    const tsCase cases[] = {
        {"42", 42, 42, 42.0},   {"0x10", 16, 16, 16.0}, {"-1", -1, 99, -1.0},   {"65535", 65535, 65535, 65535.0},
        {"12abc", -5, 99, 1.5}, {"", -5, 99, 1.5},      {"2.75", -5, 99, 2.75},
    };
    for (const tsCase& c : cases)
    {
        const INIReader reader = read(std::string("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(reader.GetInteger("S", "k", -5), c.integer) << c.value;
        EXPECT_EQ(reader.GetUnsignedInteger("S", "k", 99), c.unsignedInteger) << c.value;
        EXPECT_DOUBLE_EQ(reader.GetReal("S", "k", 1.5), c.real) << c.value;
    }
}

TEST_F(tcIniReaderTest, UnsignedGetterHoldsTheFull32BitRange)
{
    // 0xFFFFFFFF and 4294967295 are the largest 32-bit unsigned value, in hex and in decimal.
    const INIReader reader = read("[S]\nmask=0xFFFFFFFF\nmax=4294967295\n");
    EXPECT_EQ(reader.GetUnsignedInteger("S", "mask", 0), 0xFFFFFFFFUL);
    EXPECT_EQ(reader.GetUnsignedInteger("S", "max", 0), 4294967295UL);
}

TEST_F(tcIniReaderTest, MissingFileGivesEveryDefault)
{
    const platform::tcCapturedLog warnings(platform::teLogStream::eeStderr);
    const INIReader reader("/nonexistent/120mxs_sensor.ini");
    // A missing file is quiet on stderr, unlike a file that is too large, and is shown only by
    // ParseError of -1.
    EXPECT_EQ(warnings.text(), "") << "a missing file is no fault";
    EXPECT_EQ(reader.ParseError(), -1);
    EXPECT_EQ(reader.GetInteger("Settings", "Exposure", 33), 33);
    EXPECT_EQ(reader.GetUnsignedInteger("Settings", "Lanes", 5), 5UL);
    EXPECT_DOUBLE_EQ(reader.GetReal("Voltages_Max", "2V5_VIN", 2.625), 2.625);
}

// A file over the limit (a second section of thousands of keys) is not read: the defaults apply, and a warning
// names the file and the limit, so that nobody wonders why the settings are ignored.
TEST_F(tcIniReaderTest, FileOverTheLimitGivesDefaultsWithAWarningNamingFileAndLimit)
{
    std::string text = "[Settings]\nExposure = 1000\n[Spare]\n";
    // Keeps adding lines until the text passes kSizeLimit, so the file is at least one byte over
    // it. The current size makes each key name unique.
    while (text.size() <= INIReader::kSizeLimit)
    {
        text += "key" + std::to_string(text.size()) + " = 1\n";
    }
    const platform::tcCapturedLog warnings(platform::teLogStream::eeStderr);
    const INIReader reader = read(text);
    // An oversized file is not read at all: even Exposure in the first bytes falls back to its
    // default, and ParseError is -1, as for a missing file.
    EXPECT_EQ(reader.ParseError(), -1);
    EXPECT_EQ(reader.GetInteger("Settings", "Exposure", 33), 33);
    EXPECT_EQ(warnings.text(), mPath + ": larger than " + std::to_string(INIReader::kSizeLimit) +
                                   " bytes, not read: its defaults apply\n");
}

TEST_F(tcIniReaderTest, MalformedLineGivesDefaultsForItselfOnly)
{
    const INIReader reader = read("[Settings]\nbefore=1\nthis line has no equals sign\nafter=2\n[Broken\nlate=3\n");
    EXPECT_EQ(reader.ParseError(), 3);
    EXPECT_EQ(reader.GetInteger("Settings", "before", 0), 1);
    // Reading goes on past a bad line, so keys after it still get their values.
    EXPECT_EQ(reader.GetInteger("Settings", "after", 0), 2);
    EXPECT_EQ(reader.GetInteger("Settings", "this line has no equals sign", 9), 9);
}

}  // namespace
