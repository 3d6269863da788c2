// Test fixture: the frame controller driver on the emulated board, with its registers reached by address.
#pragma once

#include "fpga/canon120_frame_ctrl.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/platform/board_fixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class tcFrameCtrlTest : public tcBoardTest
{
protected:
    // The core maps its window on the board, so it is made once the board is installed.
    void SetUp() override
    {
        tcBoardTest::SetUp();
        mCorePointer = std::make_unique<RozEdarur::tcCanon120FrameCtrl>(frame_ctrl_map::kBase);
    }
    void TearDown() override
    {
        mCorePointer.reset();
        tcBoardTest::TearDown();
    }

    std::uint32_t reg(std::uint32_t aOffset) { return mBoard.fpga().read32(frame_ctrl_map::kBase + aOffset); }
    void setReg(std::uint32_t aOffset, std::uint32_t aValue)
    {
        mBoard.fpga().write32(frame_ctrl_map::kBase + aOffset, aValue);
    }

    std::unique_ptr<RozEdarur::tcCanon120FrameCtrl> mCorePointer;
    RozEdarur::tcCanon120FrameCtrl& core() { return *mCorePointer; }
};
