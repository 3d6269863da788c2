// Test fixture: an emulated camera board installed as the process's system-call backend for each test.
#pragma once

#include "emulator/emulated_board.h"
#include "logsink/captured_log.h"
#include "sys/system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

class tcBoardTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::setSystem(mBoard); }
    // A test fails when it left violations on the board, unless it said it provokes them.
    void TearDown() override
    {
        platform::resetSystem();
        if (!mProvokesViolations)
        {
            std::string lines;
            for (const emu::tsViolation& violation : mBoard.violations())
            {
                lines += violation.line() + "\n";
            }
            EXPECT_EQ(lines, "") << "violations on the emulated board";
        }
    }
    void provokesViolations() { mProvokesViolations = true; }

    // What aAction logged for standard output (standard error); the other stream's messages go on to the sink
    // outside, so the two nest.
    static std::string stdoutOf(const std::function<void()>& aAction)
    {
        return logOf(platform::teLogStream::eeStdout, aAction);
    }
    static std::string stderrOf(const std::function<void()>& aAction)
    {
        return logOf(platform::teLogStream::eeStderr, aAction);
    }

    emu::tcEmulatedBoard mBoard;

private:
    static std::string logOf(platform::teLogStream aStream, const std::function<void()>& aAction)
    {
        const platform::tcCapturedLog log(aStream);
        aAction();
        return log.text();
    }

    bool mProvokesViolations = false;
};
