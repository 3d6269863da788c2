// Shared pieces of the fuzz targets: a scratch directory for inputs that must be files, and quiet output.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/formatted_message.h"

namespace fuzz
{

// A directory of this process's own, made on first use and kept for the whole run (libFuzzer never returns).
inline const std::string& ScratchDirectory()
{
    static const std::string directory = []
    {
        char pattern[] = "/tmp/hirescam_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        return std::string(pattern);
    }();
    return directory;
}

// Writes the bytes to aName in the scratch directory and answers its path.
inline std::string WriteScratchFile(const std::string& aName, const std::uint8_t* apData, std::size_t aSize)
{
    const std::string path = ScratchDirectory() + "/" + aName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(apData, 1, aSize, file) != aSize || std::fclose(file) != 0)
    {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

// Works in the scratch directory for one input, for code that opens its files by relative name; libFuzzer reads
// its corpus by the paths it was given, so the directory it started in comes back afterwards.
class tcInScratchDirectory
{
public:
    tcInScratchDirectory()
        : mStart(open(".", O_RDONLY | O_DIRECTORY))
    {
        if (mStart < 0 || chdir(ScratchDirectory().c_str()) != 0)
        {
            std::perror("scratch directory");
            std::abort();
        }
    }
    ~tcInScratchDirectory()
    {
        if (fchdir(mStart) != 0)
        {
            std::abort();
        }
        close(mStart);
    }
    tcInScratchDirectory(const tcInScratchDirectory&) = delete;
    tcInScratchDirectory& operator=(const tcInScratchDirectory&) = delete;

private:
    int mStart;
};

// An assembler message sink that formats every message, so a bad argument still shows, and keeps none.
__attribute__((format(printf, 1, 2))) inline int FormatAndDrop(const char* apFormat, ...)
{
    std::string dropped;
    va_list arguments;
    va_start(arguments, apFormat);
    const int length = appendFormatted(dropped, apFormat, arguments);
    va_end(arguments);
    return length;
}

}  // namespace fuzz
