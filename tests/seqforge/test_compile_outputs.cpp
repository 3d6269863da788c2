// Tests of compile's outputs: written beside the old file and renamed over it, or in place where a rename would
// change what users rely on; failures counted and the previous files kept.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/seqforge/command_line_fixture.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/output_test_support.h"

namespace
{

using namespace cli_test;
using output_test::ReadBytes;
using output_test::ReadFile;

// A write beyond aFileLimit bytes fails with EFBIG, as on a full file system.
tsRunOutput RunCliWithFileLimit(std::vector<std::string> aArgs, rlim_t aFileLimit)
{
    return RunCliInChild(std::move(aArgs),
                         [aFileLimit]
                         {
                             // With its default action, SIGXFSZ ends the process at the first
                             // write past the limit. Ignored, the write instead fails with EFBIG,
                             // which the tool reports as "File too large".
                             std::signal(SIGXFSZ, SIG_IGN);
                             // Soft and hard limits are equal, so an unprivileged process cannot
                             // raise the soft limit again.
                             const rlimit limit = {aFileLimit, aFileLimit};
                             setrlimit(RLIMIT_FSIZE, &limit);
                         });
}

// The files of the current directory, by name.
std::vector<std::string> DirectoryNames()
{
    // Every entry is listed, directories and links included. directory_iterator skips "." and ".."
    // and yields no fixed order, hence the sort, so the result can be compared with a sorted
    // expected list.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CommandLineTest, FailedWritesAreErrorsAndLeaveThePreviousFilesAsTheyWere)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    // A first run without a limit gives the outputs that the later, limited run must leave
    // untouched.
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    const std::vector<std::uint8_t> goodCompiled = ReadBytes("a.ctf");
    const std::vector<std::uint8_t> goodListing = ReadBytes("a.lst");
    const std::vector<std::uint8_t> source = ReadBytes("a.tim");
    // Prepending a #name line changes the model, so new outputs would differ from the good ones.
    // The equality checks below therefore show that the old bytes were kept, not rewritten with
    // the same content.
    WriteText("a.tim", "#name changed\n" + std::string(source.begin(), source.end()));

    // At 100 bytes both writes fail, as the two messages checked below require.
    const tsRunOutput run = RunCliWithFileLimit({"compile", "-i", "a.tim"}, 100);
    // The status counts failed outputs: two here, and one in the tests below where a single output
    // fails.
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("Unable to write file <a.ctf>: File too large\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Unable to write file <a.lst>: File too large\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes("a.ctf"), goodCompiled);
    EXPECT_EQ(ReadBytes("a.lst"), goodListing);
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"a.ctf", "a.lst", "a.tim"}))
        << "no temporary file stays behind";

    // A source that could not be read stays -1 whatever the outputs did.
    EXPECT_EQ(RunCliWithFileLimit({"compile", "-i", "missing.tim"}, 100).status, 255);
}

TEST_F(CommandLineTest, ADeviceIsWrittenInPlaceAndAFullOneIsAnError)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    fs::create_symlink("/dev/full", "a.ctf");
    fs::create_symlink("/dev/null", "a.lst");
    // Writing to /dev/full fails with ENOSPC while /dev/null accepts everything, so exactly one
    // output fails and the status is 1.
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Unable to write file <a.ctf>: No space left on device\n"), std::string::npos) << run.out;
    // Both links survive: the device is opened and written through the link, not replaced by a new
    // file renamed over it.
    EXPECT_TRUE(fs::is_symlink("a.ctf"));
    EXPECT_TRUE(fs::is_symlink("a.lst"));
}

TEST_F(CommandLineTest, ReplacingFollowsALinkAndKeepsThePermissions)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    fs::create_directory("kept");
    WriteText("kept/a.ctf", "old");
    // Group read with no other bits gives a mode the final check can recognise; it must reappear
    // on the replacement.
    fs::permissions("kept/a.ctf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // a.ctf is a link, so the new content has to reach kept/a.ctf while a.ctf itself stays a link.
    fs::create_symlink("kept/a.ctf", "a.ctf");
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::is_symlink("a.ctf"));
    // The target grew from the three bytes of "old" to a full record, so the new content reached
    // the file behind the link.
    EXPECT_EQ(fs::file_size("kept/a.ctf"), kDefaultRecordSize);
    // Masking with perms::all drops anything outside the permission bits before comparing.
    EXPECT_EQ(fs::status("kept/a.ctf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(CommandLineTest, AnOutputThisProcessMayNotWriteIsNotReplaced)
{
    // Root bypasses permission checks, so the open would succeed and the test would show nothing.
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root may write any file";
    }
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    WriteText("a.ctf", "kept");
    // With owner read only, this user cannot open a.ctf for writing, although the directory would
    // still allow a rename over it.
    fs::permissions("a.ctf", fs::perms::owner_read);
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 1);
    // This refusal carries no system error text after the name, unlike the write failures.
    EXPECT_NE(run.out.find("Unable to open file <a.ctf>\n"), std::string::npos) << run.out;
    const std::vector<std::uint8_t> kept = ReadBytes("a.ctf");
    // The old content survives, so the tool did not replace a file it could not open.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
}

TEST_F(CommandLineTest, AFifoAsAnOutputIsRefusedWithoutBlocking)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    // Opening a FIFO for writing with no reader blocks, so unless the file type is checked first
    // this run would hang.
    ASSERT_EQ(mkfifo("a.ctf", 0600), 0);
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Unable to open file <a.ctf>: not a regular file\n"), std::string::npos) << run.out;
    // The FIFO stays in place and is not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo("a.ctf"));
    // a.lst is still written: one refused output does not stop the other.
    EXPECT_GT(fs::file_size("a.lst"), 0u);
}

TEST_F(CommandLineTest, TemporariesOfKilledCompilesAreRemovedAndOthersKept)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    // A process number that no process holds any more: a child that has ended and been reaped.
    const pid_t ended = fork();
    if (ended == 0)
    {
        // _exit ends the child without running exit handlers or flushing stdio buffers that fork
        // copied from the parent.
        _exit(0);
    }
    // Reaping frees the number, so no process, not even a zombie, holds it when the tool checks.
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    // Whatever getppid returns names a running process for as long as this test runs, so it stands
    // for a live owner.
    const std::string live = std::to_string(getppid());
    // Leftovers of the dead process for both outputs, with counters 0 and 3; these alone must be
    // deleted.
    const std::vector<std::string> removed = {"a.ctf.seqforge." + dead + ".0.tmp", "a.lst.seqforge." + dead + ".3.tmp"};
    // A user's files that only look like temporaries: without the tool's name, after a process number that no
    // system hands out, a directory, and a link to a file that must survive.
    const std::vector<std::string> kept = {"a.ctf.seqforge." + live + ".0.tmp",
                                           "a.ctf.seqforge." + dead + ".0.tmp.keep",
                                           "a.ctf.notes.tmp",
                                           "b.ctf.seqforge." + dead + ".0.tmp",
                                           "a.ctf." + dead + ".0.tmp",
                                           "a.ctf.seqforge.99999999.0.tmp",
                                           "a.ctf.seqforge.+" + dead + ".0.tmp",
                                           "a.ctf.seqforge." + dead + ".x.tmp",
                                           "precious"};
    for (const std::string& name : removed)
    {
        WriteText(name, "left behind");
    }
    for (const std::string& name : kept)
    {
        WriteText(name, "a user's file");
    }
    // A directory and a link under a dead process's temporary names are kept. Only regular files
    // are deleted, and the link's target is checked unchanged at the end.
    fs::create_directory("a.lst.seqforge." + dead + ".1.tmp");
    fs::create_symlink("precious", "a.lst.seqforge." + dead + ".2.tmp");
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    std::vector<std::string> expected = kept;
    // Expected after the run: every kept name, the source, the two outputs, and the directory and
    // the link.
    expected.insert(expected.end(), {"a.ctf", "a.lst", "a.tim", "a.lst.seqforge." + dead + ".1.tmp",
                                     "a.lst.seqforge." + dead + ".2.tmp"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryNames(), expected);
    EXPECT_EQ(ReadFile("precious"), "a user's file");
}

TEST_F(CommandLineTest, AFullFileSystemLeavesAFileWrittenInPlaceAsItWasAndSaysWhy)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    // The good outputs, taken before any link exists, are what the failed run must leave in a.lst.
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    const std::vector<std::uint8_t> goodCompiled = ReadBytes("a.ctf");
    const std::vector<std::uint8_t> goodListing = ReadBytes("a.lst");
    // Hard links make both outputs be written in place; a longer source makes both longer than before.
    fs::create_hard_link("a.ctf", "compiled-link");
    fs::create_hard_link("a.lst", "listing-link");
    const std::vector<std::uint8_t> source = ReadBytes("a.tim");
    // A hundred extra return lines lengthen the listing, while the compiled file keeps its fixed
    // record size.
    std::string longer = "#name longer\n";
    for (int i = 0; i < 100; ++i)
    {
        longer += "0000000000000000 return\n";
    }
    WriteText("a.tim", longer + std::string(source.begin(), source.end()));

    // The limit lies above both old files and the new compiled file (of fixed size), below the new listing.
    const rlim_t limit = std::max(goodCompiled.size(), goodListing.size()) + 1;
    const tsRunOutput run = RunCliWithFileLimit({"compile", "-i", "a.tim"}, limit);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("Unable to write file <a.lst>: File too large\n"), std::string::npos) << run.out;
    // Although written in place, the listing is intact under both names and still has two links,
    // so the failed write neither truncated nor replaced it.
    EXPECT_EQ(ReadBytes("a.lst"), goodListing);
    EXPECT_EQ(ReadBytes("listing-link"), goodListing);
    EXPECT_EQ(fs::hard_link_count("a.lst"), 2u);
    // The compiled file fitted: written in place, its links see the new content.
    EXPECT_NE(ReadBytes("a.ctf"), goodCompiled);
    EXPECT_EQ(ReadBytes("compiled-link"), ReadBytes("a.ctf"));
    EXPECT_EQ(fs::hard_link_count("a.ctf"), 2u);
}

TEST_F(CommandLineTest, AHardLinkedOutputIsWrittenInPlaceAndStaysLinked)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    // A rename over a.lst would leave the other name holding the old content, so this output has
    // to be written in place.
    WriteText("a.lst", "old listing");
    fs::create_hard_link("a.lst", "listing-of-a");
    const tsRunOutput run = RunCli({"compile", "-i", "a.tim"});
    EXPECT_EQ(run.status, 0) << run.out;
    // There are still two names for one file, and both show the new listing.
    EXPECT_EQ(fs::hard_link_count("a.lst"), 2u);
    EXPECT_EQ(ReadFile("listing-of-a"), ReadFile("a.lst"));
    // rfind with position 0 can only match at the start, so this checks the listing's first line.
    EXPECT_EQ(ReadFile("a.lst").rfind("Program Listing File:\n", 0), 0u);
}

TEST_F(CommandLineTest, AReplacedOutputKeepsItsOwnerAndGroup)
{
    // Giving a file to another owner needs root; without it chown fails and the test cannot be set
    // up.
    if (geteuid() != 0)
    {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    WriteText("a.ctf", "old");
    // Owner and group differ from the test's own, so keeping them is visible after the run.
    ASSERT_EQ(chown("a.ctf", 4321, 4322), 0);
    struct stat status = {};
    ASSERT_EQ(stat("a.ctf", &status), 0);
    const ino_t old = status.st_ino;
    ASSERT_EQ(RunCli({"compile", "-i", "a.tim"}).status, 0);
    ASSERT_EQ(stat("a.ctf", &status), 0);
    // A new inode means a new file replaced the output, so owner and group must have been copied
    // onto it.
    EXPECT_NE(status.st_ino, old) << "a new file took the old one's place";
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    // The full record size shows that the new file holds the compile's output, not the three old
    // bytes.
    EXPECT_EQ(static_cast<std::uintmax_t>(status.st_size), kDefaultRecordSize);
}

// What another user sees, in a child that has given up root (or in this process's own user when it is not root).
tsRunOutput RunCliAsNobody(std::vector<std::string> aArgs)
{
    return RunCliInChild(std::move(aArgs),
                         []
                         {
                             constexpr uid_t kNobody = 65534;
                             // The group is changed first because, once the user is no longer
                             // root, setgid would be refused. Any failure ends the child with 99,
                             // which the tests' expected status of 0 turns into a failure, instead
                             // of running the tool still as root.
                             if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
                             {
                                 _exit(99);
                             }
                         });
}

TEST_F(CommandLineTest, OutputsInADirectoryThatTakesNoNewFilesAreWrittenInPlace)
{
    fs::copy_file(kFixtures + "/cli_exports.tim", "a.tim");
    WriteText("a.ctf", "old");
    WriteText("a.lst", "old");
    // Outputs that everyone may write, in a directory that takes no new files from this user.
    const auto writable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    fs::permissions("a.ctf", writable);
    fs::permissions("a.lst", writable);
    // Read and search without write for everyone: the tool, run as another user, cannot create a
    // temporary file here, so it must write both outputs in place.
    fs::permissions(mScratch, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const tsRunOutput run = RunCliAsNobody({"compile", "-i", "a.tim"});
    // Write access is restored before any check, so the scratch directory can be cleaned up even
    // if the ASSERT below returns early.
    fs::permissions(mScratch, fs::perms::owner_all);
    EXPECT_EQ(run.status, 0) << run.out;
    // The compiled file grew from "old" to a full record.
    EXPECT_EQ(fs::file_size("a.ctf"), kDefaultRecordSize);
    EXPECT_EQ(ReadFile("a.lst").rfind("Program Listing File:\n", 0), 0u);
    struct stat status = {};
    ASSERT_EQ(stat("a.ctf", &status), 0);
    // When the test runs as root, the file stays root's even though another user wrote it.
    EXPECT_EQ(status.st_uid, geteuid()) << "written in place, the file keeps its owner";
}

}  // namespace
