// Two boards in one process, each on its own emulated board and board directory, with no backend installed.
#include "board/sensor_board_120mxs.h"
#include "emulator/emulated_board.h"
#include "logsink/captured_log.h"
#include "sys/board_seam.h"
#include "tests/board/frame_ctrl_map.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

// A copy of the example board files whose start settings and serial number are this board's own.
struct tsBoardFiles
{
    RozEdarur::ROI region;
    int frameInterval;
    int exposure;
    std::string serial;
};

class tcSideBySideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/side_by_side_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mScratch = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mScratch); }

    std::string boardDirectory(const std::string& aName, const tsBoardFiles& aFiles)
    {
        const std::filesystem::path directory = mScratch / aName;
        std::filesystem::copy(HIRESCAM_EXAMPLE_BOARD, directory, std::filesystem::copy_options::recursive);
        std::ofstream(directory / "120mxs_config.ini")
            << "[Settings]\nLaneInvertMask = 0x0200443A\nRoiX = " << aFiles.region.x << "\nRoiY = " << aFiles.region.y
            << "\nRoiWidth = " << aFiles.region.width << "\nRoiHeight = " << aFiles.region.height
            << "\nFrameInterval = " << aFiles.frameInterval << "\nExposureTime = " << aFiles.exposure
            << "\nVerticalBin = 1\n";
        std::ofstream(directory / "version" / "serial.txt") << aFiles.serial << '\n';
        return directory.string();
    }

    std::filesystem::path mScratch;
};

std::string violationsOf(const emu::tcEmulatedBoard& aHardware)
{
    std::string lines;
    for (const emu::tsViolation& violation : aHardware.violations())
    {
        lines += violation.line() + "\n";
    }
    return lines;
}

TEST_F(tcSideBySideTest, EachBoardBringsItselfUpFromItsOwnFilesOnItsOwnHardware)
{
    const tsBoardFiles firstFiles{RozEdarur::ROI(0, 0, 13280, 9184), 106713, 80000, "SN-FIRST"};
    const tsBoardFiles secondFiles{RozEdarur::ROI(1000, 64, 6400, 4000), 300000, 150000, "SN-SECOND"};
    const std::string firstDirectory = boardDirectory("first", firstFiles);
    const std::string secondDirectory = boardDirectory("second", secondFiles);
    // Neither directory is the working directory, and no backend is installed: a member that fell back to the
    // process's would read no board files and reach the PC's own devices.
    ASSERT_NE(std::filesystem::current_path(), std::filesystem::path(firstDirectory));
    ASSERT_NE(std::filesystem::current_path(), std::filesystem::path(secondDirectory));

    emu::tcEmulatedBoard firstHardware;
    emu::tcEmulatedBoard secondHardware;
    std::unique_ptr<RozEdarur::tc120MXSSensorBoard> first;
    std::unique_ptr<RozEdarur::tc120MXSSensorBoard> second;
    int firstResult = -1;
    int secondResult = -1;
    {
        const platform::tcCapturedLog quiet(platform::teLogStream::eeStdout);
        first = std::make_unique<RozEdarur::tc120MXSSensorBoard>("/dev/spidev0.0",
                                                                 platform::tsBoardSeam{&firstHardware, firstDirectory});
        second = std::make_unique<RozEdarur::tc120MXSSensorBoard>(
            "/dev/spidev0.0", platform::tsBoardSeam{&secondHardware, secondDirectory});
        firstResult = first->initialize();
        secondResult = second->initialize();
    }
    ASSERT_EQ(RozEdarur::eeSuccess, firstResult);
    ASSERT_EQ(RozEdarur::eeSuccess, secondResult);

    const auto sameRegion = [](const RozEdarur::ROI& aExpected, const RozEdarur::ROI& aActual)
    {
        return aExpected.y == aActual.y && aExpected.x == aActual.x && aExpected.width == aActual.width &&
               aExpected.height == aActual.height;
    };
    EXPECT_TRUE(sameRegion(firstFiles.region, first->getROI()));
    EXPECT_TRUE(sameRegion(secondFiles.region, second->getROI()));
    // The frame interval is rounded down to whole lines: the configured one is the bound.
    EXPECT_LE(first->getFrameInterval(), firstFiles.frameInterval);
    EXPECT_LE(second->getFrameInterval(), secondFiles.frameInterval);
    EXPECT_GT(second->getFrameInterval(), firstFiles.frameInterval);
    EXPECT_NE(first->getExposure(), second->getExposure());
    EXPECT_NE(first->getVersion().find("\"SN-FIRST\""), std::string::npos);
    EXPECT_NE(second->getVersion().find("\"SN-SECOND\""), std::string::npos);

    // Each FPGA holds its own board's region: the first row in the upper half of the origin register.
    const auto firstRow = [](emu::tcEmulatedBoard& aHardware)
    { return aHardware.fpga().read32(frame_ctrl_map::kBase + frame_ctrl_map::kRoiOrigin) >> 16; };
    EXPECT_NE(firstRow(firstHardware), firstRow(secondHardware));
    EXPECT_EQ("", violationsOf(firstHardware));
    EXPECT_EQ("", violationsOf(secondHardware));

    // One board goes, releasing its own devices only; the other runs on.
    first.reset();
    EXPECT_EQ(0, firstHardware.openDescriptors());
    EXPECT_LT(0, secondHardware.openDescriptors());
    const int exposure = second->getExposure();
    {
        const platform::tcCapturedLog quiet(platform::teLogStream::eeStdout);
        EXPECT_EQ(RozEdarur::eeSuccess, second->setExposure(exposure / 2));
    }
    EXPECT_NE(exposure, second->getExposure());
    EXPECT_EQ("", violationsOf(secondHardware));
}

}  // namespace
