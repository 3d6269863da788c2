// Test support of the seqforge command line: runs in-process or in a prepared child, in a scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "seqforge/command_line.h"
#include "tests/seqforge/output_test_support.h"
#include "tests/support/captured_streams.h"

namespace cli_test
{

namespace fs = std::filesystem;

using output_test::kFixtures;
inline const std::string kExamples = SEQFORGE_EXAMPLES;

struct tsRunOutput
{
    int status;
    std::string out;
    std::string err;
};

// Runs seqforge's command line with "seqforge" and args as its arguments, in this process.
inline int RunSeqforgeWith(std::vector<std::string> aArgs)
{
    aArgs.insert(aArgs.begin(), "seqforge");
    std::vector<char*> argv;
    argv.reserve(aArgs.size() + 1);
    for (std::string& arg : aArgs)
    {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return RunSeqforge(static_cast<int>(aArgs.size()), argv.data());
}

inline tsRunOutput RunCli(std::vector<std::string> aArgs)
{
    tcCapturedStreams streams;
    const int status = RunSeqforgeWith(std::move(aArgs));
    streams.finish();
    return {status, streams.out(), streams.err()};
}

// Every test runs in a directory of its own, so the files that compile writes can be checked and vanish.
class CommandLineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mPreviousDirectory = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "seqforge_cli_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mScratch = pattern;
        fs::current_path(mScratch);
    }

    void TearDown() override
    {
        fs::current_path(mPreviousDirectory);
        fs::remove_all(mScratch);
    }

    static void WriteText(const std::string& aPath, const std::string& aText) { std::ofstream(aPath) << aText; }

    fs::path mPreviousDirectory;
    fs::path mScratch;
};

// Runs seqforge in a child process prepared by aPrepare (limits, another user), as a shell would start it where
// this process cannot be changed. The child's standard output and error come back in out.
inline tsRunOutput RunCliInChild(std::vector<std::string> aArgs, const std::function<void()>& aPrepare)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        return {-1, "", "pipe failed"};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        aPrepare();
        const int status = RunSeqforgeWith(std::move(aArgs));
        std::fflush(nullptr);
        _exit(status);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    {
        out.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

}  // namespace cli_test
