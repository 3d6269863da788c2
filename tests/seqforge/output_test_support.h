// Helpers of the output-file tests: captured assembler messages, scratch files and compiling a source text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "seqforge/timing_compiler.h"
#include "tests/support/formatted_message.h"

namespace output_test
{

// The test sources' input files (tests/seqforge/fixtures).
inline const std::string kFixtures = SEQFORGE_FIXTURES;

// Everything the assembler reported through CaptureMessage since the last ClearMessages.
inline std::string gMessages;

__attribute__((format(printf, 1, 2))) inline int CaptureMessage(const char* aFormat, ...)
{
    va_list arguments;
    va_start(arguments, aFormat);
    const int length = appendFormatted(gMessages, aFormat, arguments);
    va_end(arguments);
    return length;
}

inline void ClearMessages() { gMessages.clear(); }

inline std::string ReadFile(const std::string& aPath)
{
    std::ifstream file(aPath, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& aPath)
{
    const std::string content = ReadFile(aPath);
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

inline void WriteFile(const std::string& aPath, const std::string& aContent)
{
    std::ofstream(aPath, std::ios::binary) << aContent;
}

// A directory of its own for one test, removed with everything in it when the test ends.
class tcScratchDir
{
public:
    tcScratchDir()
    {
        static int serial = 0;
        mPath = std::filesystem::path(testing::TempDir()) /
                ("seqforge_output_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(mPath);
    }
    ~tcScratchDir() { std::filesystem::remove_all(mPath); }
    tcScratchDir(const tcScratchDir&) = delete;
    tcScratchDir& operator=(const tcScratchDir&) = delete;

    std::string path(const std::string& aName) const { return (mPath / aName).string(); }

private:
    std::filesystem::path mPath;
};

// Compiles a source text through a scratch file; the result of CompileTimingFile.
inline int CompileSource(tcTimingCompiler& aCompiler, const tcScratchDir& aScratch, const std::string& aSource,
                         const tsDataField* apDataFields = nullptr)
{
    const std::string path = aScratch.path("source.tim");
    WriteFile(path, aSource);
    return aCompiler.CompileTimingFile(path.c_str(), apDataFields);
}

inline std::uint32_t ByteSum(const std::vector<std::uint8_t>& aBytes, size_t aCount)
{
    std::uint32_t sum = 0;
    for (size_t i = 0; i < aCount; ++i)
    {
        sum += aBytes[i];
    }
    return sum;
}

inline std::uint32_t LittleEndianAt(const std::vector<std::uint8_t>& aBytes, size_t aOffset, int aWidth = 4)
{
    std::uint32_t value = 0;
    for (int i = aWidth - 1; i >= 0; --i)
    {
        value = (value << 8) | aBytes.at(aOffset + static_cast<size_t>(i));  // past the end throws, failing the test
    }
    return value;
}

}  // namespace output_test
