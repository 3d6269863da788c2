// Exposure and frame interval on the emulated board: rounding, limits, the PWM period and the published words.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/sensor_map.h"
#include "tests/platform/gatecores_map.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace RozEdarur;
using namespace board_map;
namespace pwm = gatecores_map::pwm;

// The example script's sensor: horizontal period 500 cycles at 45 MHz, rows 32 to 9215.
constexpr int kReadout = 102423;
// initialize(): the configured 106713 µs on the 500 grid and the configured exposure.
constexpr int kStartInterval = 106500;
constexpr int kStartExposure = 80000;
// The longest period the PWM core's 32-bit counter holds at 45 MHz, on the 500 grid.
constexpr int kLongestPwmInterval = 95443500;

// A board as constructed, initialized by the test if at all.
using tcExposureBoardTest = tcSensorBoardTest;

class tcExposureTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        ASSERT_EQ(initialize(), 0);
        mStatus.clear();
    }

    // The exposure member as getExposure reports it, with the line it prints checked.
    int exposure()
    {
        int value = 0;
        const std::string output = stdoutOf([&] { value = board().getExposure(); });
        EXPECT_EQ(output, exposureLine(value));
        return value;
    }
    int quiet(const std::function<int()>& aOperation)
    {
        int result = 0;
        mOutput = stdoutOf([&] { result = aOperation(); });
        return result;
    }
    // The state initialize() left: both operations recompute it from any other.
    void restoreStart()
    {
        quiet([this] { return board().setFrameInterval(kStartInterval); });
        quiet([this] { return board().setExposure(kStartExposure); });
        ASSERT_EQ(board().getFrameInterval(), kStartInterval);
        ASSERT_EQ(exposure(), kStartExposure);
        mStatus.clear();
    }
    // Interval and exposure agree everywhere they are kept: the members, the register file and the PWM period.
    void expectState(int aInterval, int aExposure)
    {
        EXPECT_EQ(board().getFrameInterval(), aInterval);
        EXPECT_EQ(exposure(), aExposure);
        EXPECT_EQ(registerWord(kIntervalWord), static_cast<std::uint32_t>(aInterval));
        EXPECT_EQ(registerWord(kExposureWord), static_cast<std::uint32_t>(aExposure));
        EXPECT_EQ(pwmPeriod(), static_cast<std::uint32_t>(aInterval) * pwm::kCyclesPerUs);
    }
    std::uint32_t pwmPeriod() { return mBoard.fpga().read32(pwm::kBase + pwm::kPeriod); }

    std::string mOutput;
};

TEST_F(tcExposureTest, InitializeLeavesTheConfiguredValuesOnTheSensorsGrid)
{
    EXPECT_EQ(board().getMinFrameIntervalMicroS(), kReadout);
    expectState(kStartInterval, kStartExposure);
}

// The interval is rounded down to a multiple of the horizontal-period value and never below the readout time;
// the exposure is what the sensor makes of the old one within the new interval.
TEST_F(tcExposureTest, FrameIntervalIsRoundedDownAndRaisedToTheReadoutTime)
{
    struct tsCase
    {
        int request;
        int interval;
        int exposure;
    };
    const std::vector<tsCase> cases = {
        {0, kReadout, 80000},
        {-5, kReadout, 80000},
        {-1000, kReadout, 80000},
        {INT_MIN, kReadout, 80000},
        {kReadout - 1, kReadout, 80000},
        {102450, kReadout, 80000},  // 102000 is below the readout time
        {102999, 102500, 80000},
        {106713, 106500, 80000},
        {106500, 106500, 80000},
        // Longer than one readout: the exposure cannot start later than 4 lines before the last row.
        {500000, 500000, 397655},
        {1000499, 1000000, 897655},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.request);
        restoreStart();
        EXPECT_EQ(quiet([&] { return board().setFrameInterval(c.request); }), eeSuccess);
        expectState(c.interval, c.exposure);
        EXPECT_NE(mOutput.find(minIntervalLine(kReadout)), std::string::npos);
        EXPECT_EQ(reportsAt(tcStatusReporter::eeProgress),
                  std::vector<std::string>{"setFrameInterval: " + std::to_string(c.interval) + " uS"});
    }
}

// A new exposure moves the interval: up to the exposure when it is longer, down to the shortest whole number of
// readout times longer than it when the interval has more than a readout time to spare.
TEST_F(tcExposureTest, ExposureMovesTheFrameIntervalToFitIt)
{
    struct tsCase
    {
        const char* name;
        int startInterval;
        int request;
        int interval;
        int exposure;
        std::vector<std::string> progress;
    };
    const std::vector<tsCase> cases = {
        {"unchanged", kStartInterval, 80000, kStartInterval, 80000, {"setExposure 80000 uS"}},
        {"longer than the interval",
         kStartInterval,
         200000,
         200000,
         200000,
         {"setExposure 200000 uS", "setFrameInterval: 200000 uS"}},
        {"three readouts from 500000",
         500000,
         250000,
         307000,
         250000,
         {"setExposure 250000 uS", "setFrameInterval: 307000 uS"}},
        {"one readout, rounded back up to it",
         kStartInterval,
         1000,
         kReadout,
         1000,
         {"setExposure 1000 uS", "setFrameInterval: 102423 uS"}},
        {"just within one readout of the interval",
         kStartInterval,
         4076,
         kReadout,
         4078,
         {"setExposure 4076 uS", "setFrameInterval: 102423 uS"}},
        {"not within one readout: start line limited",
         kStartInterval,
         4100,
         kStartInterval,
         4155,
         {"setExposure 4100 uS"}},
        {"zero", kStartInterval, 0, kReadout, 78, {"setExposure 0 uS", "setFrameInterval: 102423 uS"}},
        {"negative", kStartInterval, -5, kReadout, 78, {"setExposure -5 uS", "setFrameInterval: 102423 uS"}},
        {"half a line short of the interval",
         kStartInterval,
         106495,
         kStartInterval,
         kStartInterval,
         {"setExposure 106495 uS"}},
        {"a line short of the interval", kStartInterval, 106490, kStartInterval, 106488, {"setExposure 106490 uS"}},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        restoreStart();
        quiet([&] { return board().setFrameInterval(c.startInterval); });
        ASSERT_EQ(board().getFrameInterval(), c.startInterval);
        mStatus.clear();
        EXPECT_EQ(quiet([&] { return board().setExposure(c.request); }), eeSuccess);
        expectState(c.interval, c.exposure);
        EXPECT_EQ(reportsAt(tcStatusReporter::eeProgress), c.progress);
    }
}

TEST_F(tcExposureTest, ShorterIntervalCutsTheExposureAndALongerOneKeepsIt)
{
    quiet([this] { return board().setFrameInterval(500000); });
    quiet([this] { return board().setExposure(450000); });
    expectState(500000, 450000);
    quiet([this] { return board().setFrameInterval(200000); });
    expectState(200000, 200000);
    EXPECT_EQ(mBoard.sensor().registers().at(sensor_map::kFrameControl) & sensor_map::kStartLineMask,
              sensor_map::kStartLineMask)
        << "exposure fills the interval: no start line";
    quiet([this] { return board().setFrameInterval(300000); });
    expectState(300000, 200000);
    EXPECT_EQ(mBoard.sensor().registers().at(sensor_map::kFrameControl) & sensor_map::kStartLineMask, 9000U)
        << "starts 9000 lines into the interval";
}

TEST_F(tcExposureTest, GetExposurePrintsItsLineOnEveryCall)
{
    std::string output = stdoutOf(
        [this]
        {
            for (int call = 0; call < 3; ++call)
            {
                EXPECT_EQ(board().getExposure(), kStartExposure);
            }
        });
    EXPECT_EQ(output, exposureLine(80000) + exposureLine(80000) + exposureLine(80000));
}

// The core's 32-bit counter ends at 95443717 µs: a longer interval, asked for or needed by an exposure, is held at
// the longest whole horizontal period below that, which is what the core paces, the board stores and publishes.
TEST_F(tcExposureTest, IntervalLongerThanThePwmCoreHoldsIsHeldAtTheLongestItPaces)
{
    struct tsCase
    {
        const char* request;
        std::function<int(tc120MXSSensorBoard&)> set;
        int exposure;
    };
    const std::vector<tsCase> cases = {
        {"interval just below the counter's end",
         [](tc120MXSSensorBoard& aBoard) { return aBoard.setFrameInterval(kLongestPwmInterval + 499); }, 95341160},
        {"interval beyond it", [](tc120MXSSensorBoard& aBoard) { return aBoard.setFrameInterval(100000000); },
         95341160},
        {"exposure beyond it", [](tc120MXSSensorBoard& aBoard) { return aBoard.setExposure(100000000); },
         kLongestPwmInterval},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.request);
        restoreStart();
        EXPECT_EQ(quiet([&] { return c.set(board()); }), eeSuccess);
        expectState(kLongestPwmInterval, c.exposure);
        EXPECT_TRUE(reportsAt(tcStatusReporter::eeError).empty());
    }
}

// Before initialize() the sensor has no master clock and a readout window of nothing: the operations still work.
TEST_F(tcExposureBoardTest, OperationsOnABoardNeverInitializedDoNotFail)
{
    // The sensor is still in reset: the exposure's register frames reach a sensor that cannot take them.
    provokesViolations();
    tc120MXSSensorBoard& b = board();
    int result = -1;
    const std::string output = stdoutOf([&] { result = b.setFrameInterval(5000); });
    EXPECT_EQ(result, eeSuccess);
    EXPECT_NE(output.find(minIntervalLine(1)), std::string::npos) << output;
    EXPECT_EQ(board().getFrameInterval(), 5000);
    stdoutOf([&] { result = b.setExposure(1000); });
    EXPECT_EQ(result, eeSuccess);
    // One 1 µs readout past the exposure; without a line time the exposure fills the interval.
    EXPECT_EQ(b.getFrameInterval(), 1001);
    stdoutOf([&] { EXPECT_EQ(b.getExposure(), 1001); });
    stdoutOf([&] { result = b.setFrameInterval(-7); });
    EXPECT_EQ(result, eeSuccess);
    EXPECT_EQ(b.getFrameInterval(), 1);
    EXPECT_EQ(mBoard.sensor().rejectedFrames(), static_cast<int>(mBoard.violations().size()));
    EXPECT_TRUE(mBoard.sensor().registers().empty());
}

// A register script whose readout window gives no readout time: initialize's exposure has nothing to shorten the
// interval to, and must not divide by it.
TEST_F(tcExposureBoardTest, ExposureWithAZeroReadoutTimeKeepsTheInterval)
{
    std::ifstream example("120MXS_registers.txt");
    std::stringstream script;
    script << example.rdbuf();
    std::string text = script.str();
    const std::string window = "\n4 8FFC020\n";
    const std::size_t at = text.find(window);
    ASSERT_NE(at, std::string::npos);
    // RowS 35 and RowE 0: 500 × (0 - 35 + 35) cycles.
    text.replace(at, window.size(), "\n4 23\n");
    writeFile("120MXS_registers.txt", text);

    std::string output;
    initialize(&output);
    EXPECT_NE(output.find(minIntervalLine(0)), std::string::npos);
    const std::vector<std::string> progress = reportsAt(tcStatusReporter::eeProgress);
    const std::vector<std::string> expected = {"setFrameInterval: 106500 uS", "setExposure 80000 uS"};
    EXPECT_NE(std::search(progress.begin(), progress.end(), expected.begin(), expected.end()), progress.end())
        << "the exposure did not set another interval";
    EXPECT_EQ(board().getFrameInterval(), 106500);
}

}  // namespace
