// Test support for the board tools: runs code in this process with its standard output and error captured.
#pragma once

#include "tests/support/captured_streams.h"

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

// Runs aFunction with standard output and error captured at their descriptors.
inline tsCapturedRun Capture(const std::function<int()>& aFunction)
{
    tcCapturedStreams streams;
    const int result = aFunction();
    streams.finish();
    return {result, streams.out(), streams.err()};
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
