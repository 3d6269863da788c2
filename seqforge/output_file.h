// tcOutputFile: an output of compile written whole, beside the file it replaces, and put in its place at the end.
#pragma once

#include <cstddef>
#include <string>

// A new output goes to a temporary file in the same directory and replaces the old one by a rename only when it
// was written, flushed and closed without error, so a failed write leaves the previous file as it was. A path
// that names no regular file (a device, a pipe) is written in place; a symbolic link is followed, and the file
// it leads to is replaced.
class tcOutputFile
{
public:
    explicit tcOutputFile(const char* apPath);
    ~tcOutputFile();
    tcOutputFile(const tcOutputFile&) = delete;
    tcOutputFile& operator=(const tcOutputFile&) = delete;

    // False when the file to write could not be created; errno tells why.
    bool isOpen() const { return mDescriptor >= 0; }

    // Writes the content, closes and moves it into place: 0, or the errno of the step that failed.
    int commit(const void* apData, std::size_t aSize);

private:
    void discard();

    std::string mTarget;     // the file replaced, after following a symbolic link
    std::string mTemporary;  // empty when writing in place
    int mDescriptor = -1;
};

// printf into the end of a text: outputs are built in memory and written with a few large writes.
__attribute__((format(printf, 2, 3))) void AppendFormat(std::string& arText, const char* apFormat, ...);
