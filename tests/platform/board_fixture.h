// Test fixture: an emulated camera board installed as the process's system-call backend for each test.
#pragma once

#include "emulated_board.h"
#include "system.h"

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

    // What aAction wrote to standard error.
    static std::string stderrOf(const std::function<void()>& aAction)
    {
        testing::internal::CaptureStderr();
        aAction();
        return testing::internal::GetCapturedStderr();
    }

    emu::tcEmulatedBoard mBoard;

private:
    bool mProvokesViolations = false;
};
