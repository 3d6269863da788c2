// Test fixture: a tc120MXSSensorBoard on the emulated board, in a scratch directory holding the example board files.
#pragma once

#include "board/board_messages.h"
#include "board/sensor_board_120mxs.h"
#include "framekit/register_file.h"
#include "framekit/status_reporter.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/platform/board_fixture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The region of a board that came up without one configured: the sensor's full array.
inline const RozEdarur::ROI kFullArray(0, 0, sensor_map::kArrayColumns, sensor_map::kArrayRows);

// Every status report a board made, in order.
class tcStatusLog : public RozEdarur::tcStatusReporter
{
public:
    using tsReport = std::pair<int, std::string>;

    void report(teStatus aLevel, const std::string& aText) override
    {
        const std::lock_guard<std::mutex> guard(mLock);
        mReports.emplace_back(aLevel, aText);
    }
    std::vector<tsReport> reports() const
    {
        const std::lock_guard<std::mutex> guard(mLock);
        return mReports;
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(mLock);
        mReports.clear();
    }

private:
    mutable std::mutex mLock;
    std::vector<tsReport> mReports;
};

class tcSensorBoardTest : public tcBoardTest
{
protected:
    // The bias subtraction initialize() programs: on, value 400.
    static constexpr std::uint32_t kStartBias = frame_ctrl_map::kBiasOn | 400U;

    void SetUp() override
    {
        tcBoardTest::SetUp();
        char pattern[] = "/tmp/board_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDirectory = pattern;
        std::filesystem::copy(HIRESCAM_EXAMPLE_BOARD, mDirectory, std::filesystem::copy_options::recursive);
        ASSERT_EQ(chdir(mDirectory.c_str()), 0);
    }
    void TearDown() override
    {
        mSensorBoard.reset();
        ASSERT_EQ(chdir("/"), 0);
        std::filesystem::remove_all(mDirectory);
        tcBoardTest::TearDown();
    }

    // The board, constructed on first use; its reports go to the log, its construction lines are dropped.
    RozEdarur::tc120MXSSensorBoard& board()
    {
        if (!mSensorBoard)
        {
            stdoutOf([this] { mSensorBoard = std::make_unique<RozEdarur::tc120MXSSensorBoard>("/dev/spidev0.0"); });
            mSensorBoard->setStatusReporter(&mStatus);
        }
        return *mSensorBoard;
    }
    // initialize() with its output captured in aOutput when given.
    int initialize(std::string* apOutput = nullptr)
    {
        int result = 0;
        RozEdarur::tc120MXSSensorBoard& constructed = board();
        const std::string output = stdoutOf([&] { result = constructed.initialize(); });
        if (apOutput != nullptr)
        {
            *apOutput = output;
        }
        return result;
    }

    // The line the board's register-file observer prints for every notification, whatever the word.
    static std::string notificationLine(std::uint32_t aWord)
    {
        return board_messages::kRegisterNotification + std::to_string(aWord) + "\n";
    }
    // The lines getExposure() and setFrameInterval() print.
    static std::string exposureLine(std::int64_t aExposure)
    {
        return board_messages::kGetExposure + std::to_string(aExposure) + "\n";
    }
    static std::string minIntervalLine(std::int64_t aMinimum)
    {
        return board_messages::kMinFrameInterval + std::to_string(aMinimum) + "\n";
    }
    // A register value as the board's register dump prints it.
    static std::string hexText(std::uint32_t aValue)
    {
        std::ostringstream text;
        text << "0x" << std::hex << aValue;
        return text.str();
    }
    static void writeFile(const std::string& aName, const std::string& aText) { std::ofstream(aName) << aText; }
    static std::uint32_t registerWord(std::uint32_t aAddress)
    {
        return RozEdarur::tcRegisterFile::getInstance(nullptr, true)->read_word(aAddress);
    }
    // Writes a register-file word as the framework does; true when an observer handled it.
    static bool writeWord(std::uint32_t aAddress, std::uint32_t aValue)
    {
        return RozEdarur::tcRegisterFile::getInstance(nullptr, true)->update_word(aAddress, aValue);
    }
    std::uint32_t frameCtrlRegister(std::uint32_t aOffset)
    {
        return mBoard.fpga().read32(frame_ctrl_map::kBase + aOffset);
    }
    void setFrameCtrlRegister(std::uint32_t aOffset, std::uint32_t aValue)
    {
        mBoard.fpga().write32(frame_ctrl_map::kBase + aOffset, aValue);
    }
    // Texts of the reports at a level, in order.
    std::vector<std::string> reportsAt(int aLevel) const
    {
        std::vector<std::string> texts;
        for (const auto& report : mStatus.reports())
        {
            if (report.first == aLevel)
            {
                texts.push_back(report.second);
            }
        }
        return texts;
    }

    std::string mDirectory;
    tcStatusLog mStatus;
    std::unique_ptr<RozEdarur::tc120MXSSensorBoard> mSensorBoard;
};
