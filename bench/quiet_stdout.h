// tcQuietStdout: standard output goes to /dev/null while it lives, so a bench measures the board, not the terminal.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class tcQuietStdout
{
public:
    tcQuietStdout()
        : mSaved(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~tcQuietStdout()
    {
        std::fflush(stdout);
        dup2(mSaved, STDOUT_FILENO);
        close(mSaved);
    }
    tcQuietStdout(const tcQuietStdout&) = delete;
    tcQuietStdout& operator=(const tcQuietStdout&) = delete;

private:
    int mSaved;
};
