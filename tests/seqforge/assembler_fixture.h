// Test support: assembles timing source text held in memory and captures the assembler's messages.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "seqforge/timing_compiler.h"
#include "tests/seqforge/output_test_support.h"

// A path in the test temp directory that no other test uses.
inline std::string uniqueTempPath(const std::string& aSuffix)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
    {
        if (c == '/')
        {
            c = '_';
        }
    }
    return ::testing::TempDir() + name + aSuffix;
}

class AssemblerTest : public ::testing::Test
{
protected:
    void SetUp() override { output_test::ClearMessages(); }

    // Writes the source to a file and compiles it; returns CompileTimingFile's result.
    int compile(const std::string& aSource, const tsDataField* aFields = nullptr)
    {
        sourcePath = uniqueTempPath(".tim");
        std::ofstream(sourcePath, std::ios::binary) << aSource;
        output_test::ClearMessages();
        return compiler.CompileTimingFile(sourcePath.c_str(), aFields);
    }

    const std::string& messages() const { return output_test::gMessages; }
    std::uint32_t word(int aIndex) const { return compiler.entry(aIndex).word; }

    tcTimingCompiler compiler{&output_test::CaptureMessage};
    std::string sourcePath;
};
