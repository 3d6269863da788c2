// tcOutputFile: an output of compile written beside the file it replaces, and put in its place at the end.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// A new output goes to a temporary file in the same directory and replaces the old one by a rename only when it
// was written and closed without error, so a failed write leaves the previous file as it was. The replacement
// keeps the old file's permissions, owner and group. Where a rename would change what users rely on, the file is
// written in place instead: a file with other hard links (the rename would split it from them), one whose owner or
// group this process cannot give a new file, and one in a directory this process may not create files in. Written
// in place, a file keeps its old content until the space for the new one is reserved, so a full file system
// leaves it as it was. A device is written in place too; a FIFO or socket is refused, since writing one could
// block the tool. A symbolic link is followed, and the file it leads to is replaced. Temporary files that a killed
// compile left beside the output are removed. A failed write is reported with the system's own reason.
class tcOutputFile
{
public:
    explicit tcOutputFile(const char* apPath);
    ~tcOutputFile();
    tcOutputFile(const tcOutputFile&) = delete;
    tcOutputFile& operator=(const tcOutputFile&) = delete;

    // nullptr when the file to write could not be created or was refused.
    std::FILE* stream() const { return mStream; }
    // Why the path was refused (a FIFO or socket), or empty.
    const std::string& refusal() const { return mRefusal; }

    // Writes what was gathered and moves it into place: 0, or the errno of the step that failed.
    int commit();

private:
    int openTemporary(const struct stat& aOld, bool aExists);
    // The stream's write function: writes to the temporary or a device, or gathers for a file written in place.
    static ssize_t pass(void* apFile, const char* apData, std::size_t aSize);
    void discard();

    std::string mTarget;     // the file replaced, after following a symbolic link
    std::string mTemporary;  // empty when writing in place
    std::string mRefusal;
    int mDescriptor = -1;          // the temporary, or the file written in place
    bool mInPlaceRegular = false;  // a regular file written in place: cut to the new length at the end
    std::FILE* mStream = nullptr;  // through a large buffer, to pass()
    std::unique_ptr<char[]> mBuffer;
    std::string mData;    // what a file written in place receives at commit
    int mWriteError = 0;  // the errno of the write that failed, or 0
};
