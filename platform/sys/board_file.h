// readBoardFile: the text of a board file (configuration, script, map), taken only from a bounded regular file.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

struct tsBoardFile
{
    enum teStatus
    {
        eeRead,        // text holds the whole file
        eeUnreadable,  // the file could not be opened or read (error: the system's text, as perror gives it)
        eeRefused,     // not a regular file, or larger than the limit (error says which)
    };
    teStatus status = eeUnreadable;
    std::string text;
    std::string error;
};

// aName as it is opened from aDirectory: inside it, unless aDirectory is empty (the working directory) or aName
// absolute.
std::string boardFilePath(const std::string& aDirectory, const std::string& aName);

// Reads aPath whole. A FIFO, device or directory is refused without waiting on it or reading from it, and so is a
// file of more than aLimit bytes, so that a wrong file can neither hang the board nor fill its memory.
tsBoardFile readBoardFile(const std::string& aPath, std::size_t aLimit);

// Reads the first line of aPath, without its newline (the whole text when there is none), cut at aLimit bytes. Only
// a regular file is read, as by readBoardFile, but it may be of any size: nothing after the line is read.
tsBoardFile readBoardFileLine(const std::string& aPath, std::size_t aLimit);

}  // namespace platform
