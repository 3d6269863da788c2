// platform::tsBoardSeam: what one board reaches the world through: its system backend and the directory of its files.
#pragma once

#include <string>

#include "sys/board_file.h"
#include "sys/system.h"

namespace platform
{

// Each board, and each of its members that touches hardware or reads a board file, is given its seam when it is
// made, so that boards on different backends and directories run side by side in one process.
struct tsBoardSeam
{
    tcSystem* system;
    // The directory the board's files are named in; empty: the process's working directory.
    std::string directory;

    tcSystem& sys() const { return *system; }
    // A board file's name as it is opened: inside the directory, unless the name is absolute.
    std::string pathOf(const std::string& aName) const { return boardFilePath(directory, aName); }
};

// The process's seam: the backend in force (sys()) and the working directory, unless a seam is installed.
tsBoardSeam processSeam();

// Makes aSeam the process's for as long as this lives: a board made meanwhile through the framework's entry point,
// whose signature carries no seam, takes it. Boards keep the seam they were made with; nesting restores the outer.
class tcInstalledSeam
{
public:
    explicit tcInstalledSeam(const tsBoardSeam& aSeam);
    ~tcInstalledSeam();
    tcInstalledSeam(const tcInstalledSeam&) = delete;
    tcInstalledSeam& operator=(const tcInstalledSeam&) = delete;

private:
    tsBoardSeam mSeam;
    const tsBoardSeam* mpOuter;
};

}  // namespace platform
