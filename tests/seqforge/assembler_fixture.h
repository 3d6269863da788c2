// Test support: assembles timing source text held in memory and captures the assembler's messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>

#include "timing_compiler.h"

// The assembler's message sink takes no context, so the captured text lives in one place per process.
inline std::string& capturedMessages()
{
    static std::string text;
    return text;
}

inline int captureMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string piece(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&piece[0], piece.size(), format, args);
    va_end(args);
    piece.pop_back();
    capturedMessages() += piece;
    return length;
}

// A path in the test temp directory that no other test uses.
inline std::string uniqueTempPath(const std::string& suffix)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return ::testing::TempDir() + name + suffix;
}

class AssemblerTest : public ::testing::Test
{
protected:
    void SetUp() override { capturedMessages().clear(); }

    // Writes the source to a file and compiles it; returns CompileTimingFile's result.
    int compile(const std::string& source, const tsDataField* fields = nullptr)
    {
        sourcePath = uniqueTempPath(".tim");
        std::ofstream(sourcePath, std::ios::binary) << source;
        capturedMessages().clear();
        return compiler.CompileTimingFile(sourcePath.c_str(), fields);
    }

    const std::string& messages() const { return capturedMessages(); }
    uint32_t word(int index) const { return compiler.entry(index).word; }

    tcTimingCompiler compiler{&captureMessage};
    std::string sourcePath;
};
