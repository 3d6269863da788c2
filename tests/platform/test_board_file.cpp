// readBoardFile: whole regular files within the limit; FIFOs, devices, directories and larger files refused unread.
// readBoardFileLine: the first line of a regular file of any size, bounded.
#include "sys/board_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using platform::readBoardFile;
using platform::readBoardFileLine;
using platform::tsBoardFile;

class tcBoardFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal; on success the array holds the new directory's path.
        char pattern[] = "/tmp/board_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDirectory = pattern;
    }
    // remove_all takes the whole directory, including any FIFO and symlink a test made in it; a
    // symlink is removed as a link, and its target is left alone.
    void TearDown() override { std::filesystem::remove_all(mDirectory); }
    std::string path(const std::string& aName) const { return mDirectory + "/" + aName; }
    std::string write(const std::string& aName, const std::string& aText) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned; binary mode writes embedded NULs and newlines byte
        // for byte.
        std::ofstream(path(aName), std::ios::binary) << aText;
        return path(aName);
    }

    std::string mDirectory;
};

TEST_F(tcBoardFileTest, RegularFileUpToTheLimitIsReadWhole)
{
    // The length constructor keeps the embedded NUL, so the text is 4 + 60 = 64 bytes; the limit
    // equals that size, so a file exactly at the limit must still be read whole.
    const std::string text = std::string("a\0b\n", 4) + std::string(60, 'x');
    const tsBoardFile file = readBoardFile(write("file", text), text.size());
    EXPECT_EQ(file.status, tsBoardFile::eeRead);
    EXPECT_EQ(file.text, text);
    EXPECT_EQ(file.error, "");

    // An empty file with a limit of 0 is at the limit, not over it, so it is read and not refused.
    const tsBoardFile empty = readBoardFile(write("empty", ""), 0);
    EXPECT_EQ(empty.status, tsBoardFile::eeRead);
    EXPECT_EQ(empty.text, "");
}

TEST_F(tcBoardFileTest, WhatIsNoBoardFileIsRefusedOrUnreadableAndNotRead)
{
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // A link to a character device: as in the other refused cases, no text is read and the error
    // names what the file is.
    ASSERT_EQ(symlink("/dev/zero", path("zero").c_str()), 0);
    struct tsCase
    {
        std::string path;
        tsBoardFile::teStatus status;
        std::string error;
    };
    // With the limit of 100 below, 101 bytes is one byte over it; the missing file's error is the
    // system's text for ENOENT.
    const tsCase cases[] = {
        {write("large", std::string(101, 'x')), tsBoardFile::eeRefused, "larger than 100 bytes"},
        {path("fifo"), tsBoardFile::eeRefused, "not a regular file"},
        {path("zero"), tsBoardFile::eeRefused, "not a regular file"},
        {mDirectory, tsBoardFile::eeRefused, "not a regular file"},
        {path("missing"), tsBoardFile::eeUnreadable, "No such file or directory"},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        const tsBoardFile file = readBoardFile(c.path, 100);
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.error, c.error);
        // Neither refused nor unreadable files yield any text.
        EXPECT_EQ(file.text, "");
    }
}

// Only the first line counts, so a file may be of any size; a line longer than the limit is cut there.
TEST_F(tcBoardFileTest, FirstLineOfAnyRegularFileIsReadBounded)
{
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    struct tsCase
    {
        std::string path;
        tsBoardFile::teStatus status;
        std::string text;
    };
    // With a limit of 100, a 150-character line is cut to its first 100; a line of exactly 100 is
    // kept whole and the line after it is not read; a file starting with a newline gives an empty
    // first line. A FIFO and a directory are still refused, even though only one line is wanted.
    const tsCase cases[] = {
        {write("large", "rev B\n" + std::string(10000, 'x')), tsBoardFile::eeRead, "rev B"},
        {write("unended", "rev C"), tsBoardFile::eeRead, "rev C"},
        {write("empty", ""), tsBoardFile::eeRead, ""},
        {write("blank", "\nrev D\n"), tsBoardFile::eeRead, ""},
        {write("long", std::string(150, 'y') + "\n"), tsBoardFile::eeRead, std::string(100, 'y')},
        {write("limit", std::string(100, 'z') + "\nnext"), tsBoardFile::eeRead, std::string(100, 'z')},
        {path("fifo"), tsBoardFile::eeRefused, ""},
        {mDirectory, tsBoardFile::eeRefused, ""},
        {path("missing"), tsBoardFile::eeUnreadable, ""},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        const tsBoardFile file = readBoardFileLine(c.path, 100);
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.text, c.text);
    }
}

}  // namespace
