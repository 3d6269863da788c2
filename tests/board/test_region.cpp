// Board region of interest: setROI's rules and log, the readout window and frame controller it programs, the image.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/board/sensor_wire.h"

#include <climits>
#include <sstream>

namespace
{

using namespace RozEdarur;
using namespace board_map;

// The readout-window register as the sensor takes it: first and last sensor row of the readout.
constexpr std::uint32_t readoutWindow(std::uint32_t aRowS, std::uint32_t aRowE)
{
    return aRowS + aRowE * sensor_map::kReadoutLastRowUnit;
}

class tcRegionTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        ASSERT_EQ(initialize(), 0);
    }

    // setROI with the minimum-frame-interval word first spoiled, so that the call must write it; its output in aOutput.
    int setROI(const ROI& aRegion, std::string* apOutput = nullptr)
    {
        stdoutOf([] { writeWord(kMinFrameIntervalWord, kUnwritten); });
        int result = -1;
        const std::string output = stdoutOf([&] { result = board().setROI(aRegion); });
        if (apOutput != nullptr)
        {
            *apOutput = output;
        }
        return result;
    }
    void setVerticalBinning(std::uint32_t aFactor)
    {
        stdoutOf([aFactor] { EXPECT_TRUE(writeWord(kVerticalBinningWord, aFactor)); });
    }
    tcMultipleROISensor& regionList() { return board(); }
};

// True when every line of aLines is a whole line of aOutput, in this order.
testing::AssertionResult linesInOrder(const std::string& aOutput, const std::vector<std::string>& aLines)
{
    std::istringstream stream(aOutput);
    std::string line;
    std::size_t next = 0;
    while (next < aLines.size() && std::getline(stream, line))
    {
        if (line == aLines[next])
        {
            ++next;
        }
    }
    if (next == aLines.size())
    {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no line \"" << aLines[next] << "\" in order in:\n" << aOutput;
}

struct tsRegionCase
{
    const char* name;
    ROI region;
    bool valid;
};

// Limits: rows to 9216 and columns to 13312 (past the array), x and width in steps of 8, y and height in steps of 4.
const tsRegionCase kRegionCases[] = {
    {"full array", kFullArray, true},
    {"small window", ROI(100, 64, 1024, 200), true},
    {"last rows the sensor reads", ROI(9168, 13304, 8, 16), true},
    {"row limit exactly", ROI(9200, 0, 8, 16), true},
    {"column limit exactly", ROI(0, 0, 13312, 4), true},
    {"negative y", ROI(-4, 0, 8, 4), false},
    {"negative x", ROI(0, -8, 8, 4), false},
    {"width 0", ROI(0, 0, 0, 4), false},
    {"height 0", ROI(0, 0, 8, 0), false},
    {"negative width", ROI(0, 16, -8, 4), false},
    {"negative height", ROI(8, 0, 8, -4), false},
    {"rows past 9216", ROI(9200, 0, 8, 20), false},
    {"columns past 13312", ROI(0, 13304, 16, 4), false},
    {"x not a multiple of 8", ROI(0, 4, 13280, 4), false},
    {"width not a multiple of 8", ROI(0, 0, 12, 4), false},
    {"y not a multiple of 4", ROI(2, 0, 8, 4), false},
    {"height not a multiple of 4", ROI(0, 0, 8, 6), false},
    {"y + height wraps in 32 bits", ROI(INT_MAX - 3, 0, 8, 8), false},
    {"height wraps y + height", ROI(4, 0, 8, INT_MAX - 3), false},
    {"x + width wraps in 32 bits", ROI(0, INT_MAX - 7, 16, 4), false},
    {"width wraps x + width", ROI(0, 8, INT_MAX - 7, 4), false},
};

TEST_F(tcRegionTest, SetROIValidatesEveryRuleAndPublishesTheMinimumFrameInterval)
{
    for (const tsRegionCase& c : kRegionCases)
    {
        SCOPED_TRACE(c.name);
        const ROI before = board().getROI();
        std::string output;
        const int result = setROI(c.region, &output);
        const std::string head = "SetROI enter\nSetROI region" + c.region.toString() + "\n";
        EXPECT_EQ(output.substr(0, head.size()), head);
        if (c.valid)
        {
            EXPECT_TRUE(linesInOrder(output, {"SetROI checked valid", "setROI exit:" + std::to_string(result)}));
            EXPECT_EQ(board().getROI(), c.region);
        }
        else
        {
            // Refused before anything is programmed: these lines and the word's notification are all there is.
            EXPECT_EQ(result, eeArgumentOutOfRange);
            EXPECT_EQ(output,
                      head + "SetROI eeArgumentOutOfRange\nsetROI exit:3\n" + notificationLine(kMinFrameIntervalWord));
            EXPECT_EQ(board().getROI(), before);
        }
        EXPECT_EQ(registerWord(kMinFrameIntervalWord), static_cast<std::uint32_t>(board().getMinFrameIntervalMicroS()));
    }
}

TEST_F(tcRegionTest, AcceptedRegionProgramsSensorRowsFrameControllerAndTiming)
{
    // A short frame interval that only a small window allows: the full array must raise it again.
    ASSERT_EQ(setROI(ROI(0, 0, 8, 4)), eeSuccess);
    const int smallMinimum = board().getMinFrameIntervalMicroS();
    EXPECT_EQ(registerWord(kMinFrameIntervalWord), static_cast<std::uint32_t>(smallMinimum));
    stdoutOf([&] { board().setFrameInterval(smallMinimum); });
    ASSERT_LT(board().getFrameInterval(), 100000);

    std::string output;
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200), &output), eeSuccess);
    EXPECT_TRUE(linesInOrder(output, {"SetROI enter", "SetROI region(y=100, x=64, w=1024, h=200)",
                                      "SetROI checked valid", "programMultipleROI (y=100, x=64, w=1024, h=200)",
                                      "setROIArea start row : 132 end row : 331", "image(y=100, x=64, w=1024, h=200)",
                                      "setROI exit:0"}));
    EXPECT_EQ(sensorRegister(mBoard, sensor_map::kReadoutWindow), readoutWindow(132, 331));
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kResolution), frame_ctrl_map::halves(200, 1024));
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kBlankOffset), frame_ctrl_map::halves(33, 64 + 32));
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kRoiOrigin), frame_ctrl_map::halves(100, 64));
    EXPECT_GT(board().getMinFrameIntervalMicroS(), smallMinimum);
    EXPECT_EQ(board().getFrameInterval(), board().getMinFrameIntervalMicroS()) << "interval raised to the new window";
    EXPECT_EQ(registerWord(kMinFrameIntervalWord), static_cast<std::uint32_t>(board().getMinFrameIntervalMicroS()));
}

// A region change recomputes interval and exposure for the new readout and keeps the exposure in force before it,
// as a new setExposure of that exposure would (the interval recomputed first passes the old exposure through the
// sensor with the new window, which would limit it to that window's last rows).
TEST_F(tcRegionTest, RegionChangeKeepsTheExposureInForce)
{
    struct tsCase
    {
        int exposure;
        ROI region;
    };
    const std::vector<tsCase> cases = {
        {20000, ROI(1000, 2000, 4096, 2048)},
        {80000, ROI(1000, 2000, 4096, 2048)},
        {20000, ROI(100, 64, 1024, 200)},
        {300000, ROI(0, 0, 8, 4)},
    };
    // Within half a line, as the sensor rounds the exposure's start to a line (11.1 us at 45 MHz and 500 cycles).
    constexpr int kHalfLineUs = 6;
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.exposure << " " << c.region.toString());
        ASSERT_EQ(setROI(kFullArray), eeSuccess);
        stdoutOf([&] { ASSERT_EQ(board().setExposure(c.exposure), eeSuccess); });
        ASSERT_EQ(setROI(c.region), eeSuccess);
        int kept = 0;
        int interval = 0;
        stdoutOf([&] { kept = board().getExposure(); });
        interval = board().getFrameInterval();
        EXPECT_NEAR(kept, c.exposure, kHalfLineUs);
        stdoutOf([&] { ASSERT_EQ(board().setExposure(c.exposure), eeSuccess); });
        stdoutOf([&] { EXPECT_EQ(board().getExposure(), kept) << "as a new setExposure gives"; });
        EXPECT_EQ(board().getFrameInterval(), interval);
    }
}

struct tsBinnedCase
{
    std::uint32_t factor;
    ROI region;
    std::uint32_t rowS;
    std::uint32_t rowE;
};

// Each image row is factor sensor rows: the window runs from y times the factor to (y + height) times the factor
// less one, each taken in 16 bits, then offset by the sensor's first row 32.
const tsBinnedCase kBinnedCases[] = {
    {1, ROI(100, 64, 1024, 200), 132, 331},
    // Rows 120 to 359: all 240 sensor rows of the 80 image rows.
    {3, ROI(40, 0, 13280, 80), 152, 391},
    // 4400 * 15 = 66000 and 4408 * 15 - 1 = 66119 leave 464 and 583 in 16 bits.
    {15, ROI(4400, 8, 64, 8), 496, 615},
};

TEST_F(tcRegionTest, SensorRowsAreTheRegionTimesTheVerticalBinningFactor)
{
    for (const tsBinnedCase& c : kBinnedCases)
    {
        SCOPED_TRACE(c.factor);
        setVerticalBinning(c.factor);
        ASSERT_EQ(setROI(c.region), eeSuccess);
        EXPECT_EQ(sensorRegister(mBoard, sensor_map::kReadoutWindow), readoutWindow(c.rowS, c.rowE));
        // The frame controller cuts image rows: the factor does not show there.
        EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kResolution),
                  frame_ctrl_map::halves(static_cast<std::uint32_t>(c.region.height),
                                         static_cast<std::uint32_t>(c.region.width)));
        EXPECT_EQ(
            frameCtrlRegister(frame_ctrl_map::kRoiOrigin),
            frame_ctrl_map::halves(static_cast<std::uint32_t>(c.region.y), static_cast<std::uint32_t>(c.region.x)));
        EXPECT_EQ(board().getVerticalBin(), 1);
    }
}

TEST_F(tcRegionTest, SensorRefusingTheWindowKeepsTheRegionButChangesNoTimingOrFrameController)
{
    ASSERT_EQ(setROI(ROI(0, 0, 8, 4)), eeSuccess);
    stdoutOf([this] { board().setFrameInterval(board().getMinFrameIntervalMicroS()); });
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    stdoutOf([this] { board().setFrameInterval(board().getMinFrameIntervalMicroS()); });
    const auto window = sensorRegister(mBoard, sensor_map::kReadoutWindow);
    const int interval = board().getFrameInterval();
    int exposure = 0;
    stdoutOf([&] { exposure = board().getExposure(); });
    const std::uint32_t resolution = frameCtrlRegister(frame_ctrl_map::kResolution);
    const std::uint32_t blank = frameCtrlRegister(frame_ctrl_map::kBlankOffset);
    const std::uint32_t origin = frameCtrlRegister(frame_ctrl_map::kRoiOrigin);

    // Passes the rules, but its last row lies beyond the sensor's last row group.
    const ROI beyond(0, 0, 13312, 9216);
    std::string output;
    EXPECT_EQ(setROI(beyond, &output), eeArgumentOutOfRange);
    EXPECT_TRUE(linesInOrder(output, {"SetROI checked valid", "programMultipleROI (y=0, x=0, w=13312, h=9216)",
                                      "programMultipleROIsetROIArea Error3", "setROI exit:3"}));
    EXPECT_EQ(output.find("image("), std::string::npos);
    EXPECT_EQ(board().getROI(), beyond);
    EXPECT_EQ(sensorRegister(mBoard, sensor_map::kReadoutWindow), window);
    EXPECT_EQ(board().getFrameInterval(), interval);
    stdoutOf([&] { EXPECT_EQ(board().getExposure(), exposure); });
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kResolution), resolution);
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kBlankOffset), blank);
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kRoiOrigin), origin);
    EXPECT_EQ(registerWord(kMinFrameIntervalWord), static_cast<std::uint32_t>(board().getMinFrameIntervalMicroS()));
    // The framework's own call through the region list gets the same answer for the stored region.
    stdoutOf([this] { EXPECT_EQ(regionList().programMultipleROI(), eeArgumentOutOfRange); });
}

TEST_F(tcRegionTest, WhileCapturingEveryRegionIsRefusedWithFive)
{
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    stdoutOf([this] { ASSERT_EQ(board().start(), eeSuccess); });
    const auto window = sensorRegister(mBoard, sensor_map::kReadoutWindow);
    for (const ROI& region : {kFullArray, ROI(2, 4, 8, 4)})
    {
        SCOPED_TRACE(region.toString());
        std::string output;
        EXPECT_EQ(setROI(region, &output), eeCaputreInProgress);
        EXPECT_EQ(output, "SetROI enter\nSetROI region" + region.toString() +
                              "\nSetROI eeCaputreInProgress\nsetROI exit:5\n" +
                              notificationLine(kMinFrameIntervalWord));
        EXPECT_EQ(board().getROI(), ROI(100, 64, 1024, 200));
        EXPECT_EQ(sensorRegister(mBoard, sensor_map::kReadoutWindow), window);
        EXPECT_EQ(registerWord(kMinFrameIntervalWord), static_cast<std::uint32_t>(board().getMinFrameIntervalMicroS()));
    }
    stdoutOf([this] { board().stop(); });
    EXPECT_EQ(setROI(kFullArray), eeSuccess);
}

TEST_F(tcRegionTest, ImageRegionFromTheFrameworksList)
{
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    tcMultipleROISensor& list = regionList();

    // One listed region: the board's region, whatever the list holds.
    list.setMultipleROI(0, ROI(8, 16, 32, 12));
    EXPECT_EQ(board().getImageROI(), ROI(100, 64, 1024, 200));

    // Stacked: from the topmost row, all rows, the columns of the first region.
    list.setNumberOfROI(2);
    list.setMultipleROI(0, ROI(100, 16, 256, 40));
    list.setMultipleROI(1, ROI(20, 512, 1024, 60));
    EXPECT_EQ(board().getImageROI(), ROI(20, 16, 256, 100));

    // The list's own programming call puts that image into the frame controller.
    stdoutOf([&] { EXPECT_EQ(list.programMultipleROI(), eeSuccess); });
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kResolution), frame_ctrl_map::halves(100, 256));
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kBlankOffset), frame_ctrl_map::halves(33, 16 + 32));
    EXPECT_EQ(frameCtrlRegister(frame_ctrl_map::kRoiOrigin), frame_ctrl_map::halves(20, 16));
    EXPECT_EQ(sensorRegister(mBoard, sensor_map::kReadoutWindow), readoutWindow(132, 331))
        << "the sensor still reads the board's region";

    // Heights add up in 16 bits.
    list.setNumberOfROI(3);
    list.setMultipleROI(0, ROI(400, 8, 64, 30000));
    list.setMultipleROI(1, ROI(300, 8, 64, 30000));
    list.setMultipleROI(2, ROI(200, 8, 64, 10000));
    EXPECT_EQ(board().getImageROI(), ROI(200, 8, 64, 70000 - 65536));

    // No listed region: no rows, placed by the list's first entry.
    list.setNumberOfROI(0);
    EXPECT_EQ(board().getImageROI(), ROI(400, 8, 64, 0));
}

}  // namespace
