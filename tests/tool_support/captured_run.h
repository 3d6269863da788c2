// Test support for the board tools: runs code in this process with its standard output and error captured.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct tsCapturedRun
{
    int result;
    std::string out;
    std::string err;
};

// Runs aFunction with standard output and error captured; the tools flush after every line.
inline tsCapturedRun Capture(const std::function<int()>& aFunction)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = aFunction();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {result, std::move(out), std::move(err)};
}

// A command line as main receives it: the program name, then aArguments, then a null pointer.
class tcCommandLine
{
public:
    tcCommandLine(std::string aProgram, std::vector<std::string> aArguments)
        : mWords(std::move(aArguments))
    {
        mWords.insert(mWords.begin(), std::move(aProgram));
        for (std::string& word : mWords)
        {
            mPointers.push_back(word.data());
        }
        mPointers.push_back(nullptr);
    }
    // The pointers point into this object's own words.
    tcCommandLine(const tcCommandLine&) = delete;
    tcCommandLine& operator=(const tcCommandLine&) = delete;

    int argc() const { return static_cast<int>(mWords.size()); }
    char** argv() { return mPointers.data(); }

private:
    std::vector<std::string> mWords;
    std::vector<char*> mPointers;
};
