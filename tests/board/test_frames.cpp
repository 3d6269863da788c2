// The frames the emulated board makes of what the board programs: regions, binning, pattern, bias, gain, lanes.
#include "emulator/frame_pipeline.h"
#include "tests/board/board_map.h"
#include "tests/board/sensor_board_fixture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

using RozEdarur::ROI;
using namespace board_map;

// A frame's pixels, row by row, with what the models decoded for it.
struct tsGrab
{
    emu::tsFrame frame;
    std::vector<std::vector<std::uint16_t>> rows;
    std::uint16_t at(std::uint32_t aRow, std::uint32_t aColumn) const { return rows.at(aRow).at(aColumn); }
};

class tcFramesTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        ASSERT_EQ(initialize(), 0);
        // Frames reach the board's stream object, as the framework's.
        RozEdarur::tcStreamer* stream = board().getStreamer();
        mBoard.locked(
            [this, stream]
            {
                mBoard.frames().setStreamSource(
                    [stream]
                    {
                        return emu::tsStreamSettings{stream->getMode(), stream->getBufferCount(),
                                                     stream->getBytesPerPixel()};
                    });
            });
    }
    int setROI(const ROI& aRegion)
    {
        int code = 0;
        stdoutOf([&] { code = board().setROI(aRegion); });
        return code;
    }
    // A capture's second frame, the first one that integrates a whole frame interval (the first one's light began
    // when the capture state was entered).
    tsGrab capture()
    {
        tsGrab grab;
        stdoutOf([this] { EXPECT_EQ(board().start(), 0); });
        EXPECT_TRUE(mBoard.awaitFrame(kWaitUs, grab.frame));
        EXPECT_TRUE(mBoard.awaitFrame(kWaitUs, grab.frame));
        stdoutOf([this] { board().stop(); });
        emu::tcFrameRenderer renderer(grab.frame);
        grab.rows.assign(renderer.height(), std::vector<std::uint16_t>(renderer.width()));
        for (std::uint32_t row = 0; row < renderer.height(); ++row)
        {
            renderer.row(row, grab.rows[row].data());
        }
        return grab;
    }
    // The frame's region as the models decoded it, to compare with the board's own answer.
    static ROI region(const emu::tsFrame& aFrame)
    {
        return ROI(static_cast<int>(aFrame.cut.originY), static_cast<int>(aFrame.cut.originX),
                   static_cast<int>(aFrame.cut.width), static_cast<int>(aFrame.cut.height));
    }

    static constexpr std::int64_t kWaitUs = 1000000;
    // setBPP's mode 0, the board's start: the 11-bit converter's codes shifted up by one.
    static constexpr unsigned kShift = 1;
    static constexpr std::uint32_t kBlackLevel = 400;
};

// Both windows end below the exposure's start line (about 2385 lines into the interval), so that neither limits it.
TEST_F(tcFramesTest, ARegionsFrameIsTheSameWindowCutFromALargerRegionsFrame)
{
    ASSERT_EQ(setROI(ROI(2400, 0, 512, 128)), 0);
    const tsGrab large = capture();
    EXPECT_EQ(region(large.frame), board().getImageROI());
    // The light the sensor integrated is the exposure the board computed for it.
    int exposure = 0;
    stdoutOf([&] { exposure = board().getExposure(); });
    EXPECT_EQ(large.frame.sensor.exposureUs, exposure);
    ASSERT_EQ(setROI(ROI(2432, 64, 256, 64)), 0);
    const tsGrab small = capture();
    EXPECT_EQ(region(small.frame), board().getImageROI());
    ASSERT_EQ(small.frame.sensor.exposureUs, large.frame.sensor.exposureUs);
    for (std::uint32_t row = 0; row < 64; ++row)
    {
        for (std::uint32_t column = 0; column < 256; ++column)
        {
            ASSERT_EQ(small.at(row, column), large.at(row + 32, column + 64)) << row << " " << column;
        }
    }
}

// A binned image row is the mean of its sensor rows, halves rounded up: (sum + N div 2) div N.
TEST_F(tcFramesTest, ABinnedRowIsTheMeanOfTheSensorRowsItCombines)
{
    stdoutOf([] { EXPECT_TRUE(writeWord(kBiasEnableWord, 0)); });
    ASSERT_EQ(setROI(ROI(0, 0, 256, 2400)), 0);
    const tsGrab unbinned = capture();
    stdoutOf([] { EXPECT_TRUE(writeWord(kVerticalBinningWord, 3)); });
    ASSERT_EQ(board().getROI(), ROI(0, 0, 256, 800));
    const tsGrab binned = capture();
    EXPECT_EQ(binned.frame.sensor.rowsCombined, 3U);
    EXPECT_EQ(region(binned.frame), board().getImageROI());
    ASSERT_EQ(binned.frame.sensor.exposureUs, unbinned.frame.sensor.exposureUs);
    ASSERT_EQ(binned.rows.size(), 800U);
    for (std::uint32_t row = 0; row < 800; ++row)
    {
        for (std::uint32_t column = 0; column < 256; ++column)
        {
            std::uint32_t sum = 0;
            for (std::uint32_t k = 0; k < 3; ++k)
            {
                sum += unbinned.at(3 * row + k, column) >> kShift;
            }
            ASSERT_EQ(binned.at(row, column), ((sum + 1) / 3) << kShift) << row << " " << column;
        }
    }
}

// The pattern: (array column + array row) mod 2048 at each pixel; bias subtraction is off while it shows and comes
// back after it.
TEST_F(tcFramesTest, APatternFrameIsTheDocumentedPatternAndTheBiasComesBackAfterIt)
{
    ASSERT_EQ(setROI(ROI(200, 104, 128, 64)), 0);
    ASSERT_EQ(board().setTestPattern(RozEdarur::eeTestPatternRamp), 0);
    const tsGrab pattern = capture();
    EXPECT_TRUE(pattern.frame.sensor.pattern);
    EXPECT_FALSE(pattern.frame.cut.biasOn);
    for (std::uint32_t row = 0; row < 64; ++row)
    {
        for (std::uint32_t column = 0; column < 128; ++column)
        {
            ASSERT_EQ(pattern.at(row, column), ((104 + column + 200 + row) % 2048) << kShift) << row << " " << column;
        }
    }
    ASSERT_EQ(board().setTestPattern(RozEdarur::eeTestPatternOff), 0);
    const tsGrab scene = capture();
    EXPECT_FALSE(scene.frame.sensor.pattern);
    EXPECT_TRUE(scene.frame.cut.biasOn);
    EXPECT_EQ(scene.frame.cut.biasLevel, 400U);
}

TEST_F(tcFramesTest, BiasSubtractionLowersEveryPixelByTheBias)
{
    ASSERT_EQ(setROI(ROI(512, 1024, 512, 32)), 0);
    const tsGrab on = capture();
    stdoutOf([] { EXPECT_TRUE(writeWord(kBiasEnableWord, 0)); });
    const tsGrab off = capture();
    EXPECT_FALSE(off.frame.cut.biasOn);
    for (std::uint32_t row = 0; row < 32; ++row)
    {
        for (std::uint32_t column = 0; column < 512; ++column)
        {
            ASSERT_EQ(off.at(row, column) - on.at(row, column), 400 << kShift) << row << " " << column;
        }
    }
}

// The signal above the black level (what bias subtraction of 400 leaves) scales with each gain code's factor. The
// window ends below the start line, so that the exposure stays 80 ms, and white stays below full scale at 8 times.
TEST_F(tcFramesTest, EachGainCodeScalesTheSignalByItsFactor)
{
    ASSERT_EQ(setROI(ROI(2400, 0, 1024, 64)), 0);
    struct tsGain
    {
        std::uint32_t code;
        double factor;
    };
    const tsGain gains[] = {{3, 1.0}, {7, 2.0}, {12, 4.0}, {13, 6.0}, {15, 8.0}};
    std::vector<double> signals;
    for (const tsGain& gain : gains)
    {
        stdoutOf([&] { EXPECT_TRUE(writeWord(kGainWord, gain.code)); });
        const tsGrab grab = capture();
        EXPECT_EQ(grab.frame.sensor.gainCode, gain.code);
        double signal = 0.0;
        for (const auto& row : grab.rows)
        {
            for (const std::uint16_t pixel : row)
            {
                signal += pixel >> kShift;
            }
        }
        signals.push_back(signal);
    }
    for (std::size_t index = 0; index < signals.size(); ++index)
    {
        // Each pixel rounds to whole codes: the sums agree to well within a percent.
        EXPECT_NEAR(signals[index] / signals[0], gains[index].factor, gains[index].factor * 0.005) << gains[index].code;
    }
}

// Column c of a line travels on lane c mod 28 (the 32 dark columns first): a lane whose inversion does not undo the
// board's wiring flips every bit of its columns' codes, and the frame starts with the link down.
TEST_F(tcFramesTest, OneLanesWrongInversionGarblesExactlyItsColumns)
{
    provokesViolations();
    ASSERT_EQ(setROI(ROI(0, 0, 256, 16)), 0);
    const tsGrab good = capture();
    constexpr std::uint32_t kLane = 5;
    mBoard.locked(
        [this]
        {
            const std::uint32_t inversion = frameCtrlRegister(frame_ctrl_map::kLaneInversion);
            setFrameCtrlRegister(frame_ctrl_map::kLaneInversion, inversion ^ (1U << kLane));
        });
    const tsGrab garbled = capture();
    ASSERT_EQ(mBoard.violations().size(), 1U);
    EXPECT_EQ(mBoard.violations()[0].text,
              "frame started with the link down: the frame controller's lanes are not aligned");
    for (std::uint32_t row = 0; row < 16; ++row)
    {
        for (std::uint32_t column = 0; column < 256; ++column)
        {
            const std::uint32_t code = (good.at(row, column) >> kShift) + kBlackLevel;
            const std::uint32_t inverted = code ^ 0x7FFU;
            const std::uint32_t expected = (32 + column) % 28 == kLane
                                               ? (inverted > kBlackLevel ? inverted - kBlackLevel : 0) << kShift
                                               : good.at(row, column);
            ASSERT_EQ(garbled.at(row, column), expected) << row << " " << column;
        }
    }
}

// The example board's map holds column 4410 of row 120; the bring-up loads it with replacement on and the map's
// region at the array's origin. A mapped pixel becomes the mean of its left and right neighbours (halves rounded
// up), here among noisy pixels; map display (its control bit, written behind the board) marks it full scale;
// setBPP's 8-bit mode shifts every code right by 3.
TEST_F(tcFramesTest, BadPixelsAndPixelDepthActOnTheCutRows)
{
    ASSERT_EQ(setROI(ROI(0, 0, 4416, 124)), 0);
    mBoard.locked([this] { mBoard.frames().setLight(emu::tcFramePipeline::kDefaultLight, 20.0, 1); });
    const tsGrab noisy = capture();
    ASSERT_TRUE(noisy.frame.cores.replaceBadPixels);
    const std::uint32_t left = noisy.at(120, 4409) >> kShift;
    const std::uint32_t right = noisy.at(120, 4411) >> kShift;
    ASSERT_NE(left, right);
    EXPECT_EQ(noisy.at(120, 4410), ((left + right + 1) / 2) << kShift);

    mBoard.locked(
        [this]
        {
            mBoard.frames().setLight(emu::tcFramePipeline::kDefaultLight, 0.0, 0);
            const std::uint64_t control = 0xFF215000;
            mBoard.fpga().write32(control, mBoard.fpga().read32(control) | 1U << 3);
        });
    const tsGrab shown = capture();
    std::uint32_t marked = 0;
    for (const auto& row : shown.rows)
    {
        marked += static_cast<std::uint32_t>(std::count(row.begin(), row.end(), 2047 << kShift));
    }
    EXPECT_EQ(shown.at(120, 4410), 2047 << kShift);
    EXPECT_EQ(marked, 1U);

    stdoutOf([this] { ASSERT_EQ(board().setBPP(RozEdarur::eeBPP8), 0); });
    const tsGrab narrow = capture();
    EXPECT_EQ(narrow.frame.cores.depthBits(), 8U);
    EXPECT_EQ(narrow.frame.stream.bytesPerPixel, 1);
    for (std::uint32_t row = 0; row < 124; ++row)
    {
        for (std::uint32_t column = 0; column < 4416; ++column)
        {
            ASSERT_EQ(narrow.at(row, column), (shown.at(row, column) >> kShift) >> 3) << row << " " << column;
        }
    }
}

}  // namespace
