// The board seam: board file names in a board's directory, and the process's seam and backend as installed.
#include "sys/board_seam.h"

#include "emulator/emulated_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// An empty directory stands for the working one, so the name is left as it is; a trailing slash is
// not doubled, a relative directory stays relative, and an absolute name ignores the directory.
TEST(BoardFilePath, IsTheNameInsideTheDirectoryUnlessTheNameIsAbsoluteOrTheDirectoryTheWorkingOne)
{
    const struct
    {
        const char* directory;
        const char* name;
        const char* path;
    } cases[] = {
        {"", "120mxs_config.ini", "120mxs_config.ini"},
        {"", "version/serial.txt", "version/serial.txt"},
        {"/boards/a", "120mxs_config.ini", "/boards/a/120mxs_config.ini"},
        {"/boards/a/", "version/serial.txt", "/boards/a/version/serial.txt"},
        {"boards/a", "bad_pixel_map.txt", "boards/a/bad_pixel_map.txt"},
        {"/boards/a", "/etc/maps/bad_pixel_map.txt", "/etc/maps/bad_pixel_map.txt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
        EXPECT_EQ(c.path, platform::boardFilePath(c.directory, c.name));
        // A seam's pathOf must agree with the free function for every case; platform::sys() is
        // only there to give the seam a system.
        EXPECT_EQ(c.path, (platform::tsBoardSeam{&platform::sys(), c.directory}.pathOf(c.name)));
    }
}

TEST(ProcessSeam, IsTheBackendInForceAndTheWorkingDirectoryUnlessASeamIsInstalledAndTheOuterComesBack)
{
    emu::tcEmulatedSystem backend;
    emu::tcEmulatedSystem first;
    emu::tcEmulatedSystem second;
    // With a backend installed and no seam, the process seam is that backend with the empty
    // directory, meaning the working one.
    const platform::tcInstalledSystem installed(backend);
    EXPECT_EQ(&backend, platform::processSeam().system);
    EXPECT_EQ("", platform::processSeam().directory);
    {
        const platform::tcInstalledSeam outer(platform::tsBoardSeam{&first, "/boards/first"});
        {
            const platform::tcInstalledSeam inner(platform::tsBoardSeam{&second, "/boards/second"});
            EXPECT_EQ(&second, platform::processSeam().system);
            EXPECT_EQ("/boards/second", platform::processSeam().directory);
            // Installing a seam leaves sys() alone: the seam's system and the process's backend
            // are kept apart.
            EXPECT_EQ(&backend, &platform::sys()) << "the process's backend is not the seam's";
        }
        // Leaving the inner scope brings back the outer seam in full, system and directory alike.
        EXPECT_EQ(&first, platform::processSeam().system);
        EXPECT_EQ("/boards/first", platform::processSeam().directory);
    }
    EXPECT_EQ(&backend, platform::processSeam().system);
    EXPECT_EQ("", platform::processSeam().directory);
}

// Installed systems nest like a stack: each one's destructor restores whatever was in force when
// it was made.
TEST(InstalledSystem, GivesBackTheBackendInstalledBeforeIt)
{
    emu::tcEmulatedSystem outer;
    emu::tcEmulatedSystem inner;
    // Taken before anything is installed, so the last check proves that the outermost destructor
    // restores the original backend.
    platform::tcSystem& processBackend = platform::sys();
    {
        const platform::tcInstalledSystem installedOuter(outer);
        {
            const platform::tcInstalledSystem installedInner(inner);
            EXPECT_EQ(&inner, &platform::sys());
        }
        EXPECT_EQ(&outer, &platform::sys());
    }
    EXPECT_EQ(&processBackend, &platform::sys());
}

}  // namespace
