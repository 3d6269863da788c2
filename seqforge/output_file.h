// tcOutputFile: an output of compile written beside the file it replaces, and put in its place at the end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// A new output goes to a temporary file in the same directory and replaces the old one by a rename only when it
// was written, flushed and closed without error, so a failed write leaves the previous file as it was. A path
// that names no regular file (a device, a pipe) is written in place; a symbolic link is followed, and the file
// it leads to is replaced. The stream's buffer is large, so an output goes out in a few large writes.
class tcOutputFile
{
public:
    explicit tcOutputFile(const char* apPath);
    ~tcOutputFile();
    tcOutputFile(const tcOutputFile&) = delete;
    tcOutputFile& operator=(const tcOutputFile&) = delete;

    // nullptr when the file to write could not be created.
    std::FILE* stream() const { return mStream; }

    // Flushes and closes what was written and moves it into place: 0, or the errno of the step that failed.
    int commit();

private:
    void discard();

    std::string mTarget;     // the file replaced, after following a symbolic link
    std::string mTemporary;  // empty when writing in place
    std::FILE* mStream = nullptr;
    std::unique_ptr<char[]> mBuffer;
};
