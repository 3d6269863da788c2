// tc120MXS timing arithmetic, exposure, readout window, mode and gain tables and the test-pattern register set.
#include "tests/sensor/sensor_fixture.h"

#include "tests/board/sensor_map.h"

#include <limits>

namespace
{

using namespace std::chrono_literals;
using namespace sensor_map;
using tvBytes = std::vector<std::uint8_t>;
// Short names for the two stages that most checks compare against.
constexpr tsSensorResult::teStage kDone = tsSensorResult::eeDone;
constexpr tsSensorResult::teStage kRefused = tsSensorResult::eeRefused;

// The worked example: H = 500, master clock 45.0 MHz, RowS 32, RowE 9215.
class tcTimingTest : public tcSensorTest
{
protected:
    // The horizontal-period field holds H − 1 = 499. The readout-window register packs RowS in its
    // low part and RowE scaled by kReadoutLastRowUnit.
    void SetUp() override
    {
        tcSensorTest::SetUp();
        sensor().writeRegister(kHorizontalPeriod, 499U << kHorizontalPeriodShift);
        sensor().writeRegister(kFrameControl, 0);
        sensor().writeRegister(kReadoutWindow, 32U + 9215U * kReadoutLastRowUnit);
        sensor().setMClockMhz(45.0F);
    }
    // Reads a register that is expected to be in the shadow; if it is missing, the check fails and
    // 0 comes back.
    std::uint32_t shadow(std::uint16_t aAddress)
    {
        std::uint32_t value = 0;
        EXPECT_EQ(sensor().readShadowRegister(aAddress, value).stage, kDone);
        return value;
    }
    // setExposure with its messages swallowed.
    void expose(std::chrono::microseconds aRequested)
    {
        // The lambda runs setExposure and checks that it answers done; stdoutOf swallows its
        // messages.
        stdoutOf([&] { EXPECT_EQ(sensor().setExposure(aRequested).stage, kDone); });
    }
};

TEST_F(tcTimingTest, ReadoutOverheadAndFrameIntervalLimit)
{
    EXPECT_EQ(sensor().getHorizontalPeriod(), 500);
    // Readout time is (H × (RowE − RowS + 35) + 44) / 45 µs in integer division, where + 44 rounds
    // up: (500 × 9218 + 44) / 45 = 102423.
    EXPECT_EQ(sensor().getFrameReadoutTime(), 102423us);
    EXPECT_EQ(sensor().getOverheadTime(), 378us);
    const std::size_t before = frameCount();
    // The interval may not be shorter than the readout time, so one microsecond less is refused.
    EXPECT_EQ(sensor().setFrameInterval(102422us).stage, kRefused);
    EXPECT_EQ(sensor().setFrameInterval(102423us).stage, kDone);
    EXPECT_EQ(sensor().setFrameInterval(106713us).stage, kDone);
    // Setting the frame interval sends no frame.
    EXPECT_EQ(frameCount(), before);
}

// Register 4 as a script or a poke may leave it: a start row past the end row and the overhead lines reads no rows,
// never a wrapped-around count.
TEST_F(tcTimingTest, WindowStartingPastItsEndAndTheOverheadHasNoReadoutTime)
{
    struct tsWindowCase
    {
        std::uint32_t rowS;
        std::uint32_t rowE;
        std::chrono::microseconds readout;
    };
    // With RowE 65, RowE − RowS + 35 is 1 for RowS 99 and 0 for 100. For 101, and for 16383 with
    // RowE 0, it would go negative and must count as 0 rows.
    const tsWindowCase cases[] = {
        {99, 65, 12us},  // one row: (500 * 1 + 44) / 45
        {100, 65, 0us},  // no row
        {101, 65, 0us},
        {16383, 0, 0us},
    };
    for (const tsWindowCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "RowS " << c.rowS << " RowE " << c.rowE);
        sensor().writeRegister(kReadoutWindow, c.rowS + c.rowE * kReadoutLastRowUnit);
        EXPECT_EQ(sensor().getFrameReadoutTime(), c.readout);
    }
}

// A frame interval, the exposure asked for, and the start line, exposure and captured frame state
// expected afterwards.
struct tsExposureCase
{
    std::chrono::microseconds interval;
    std::chrono::microseconds requested;
    std::uint16_t startLine;
    std::chrono::microseconds exposure;
    tc120MXS::teFrameState state;
};

TEST_F(tcTimingTest, ExposureStartsOnALineBoundaryAndEndsWithTheFrameInterval)
{
    const std::vector<tsExposureCase> cases{
        {106713us, 80000us, 2404, 80001us, tc120MXS::eeFrameStateStartLine},
        {106713us, 106713us, 0x7FFF, 106713us, tc120MXS::eeFrameStateFullInterval},
        {106713us, 106710us, 0x7FFF, 106713us, tc120MXS::eeFrameStateFullInterval},
        {106713us, 106705us, 1, 106701us, tc120MXS::eeFrameStateStartLine},
        {106713us, 1000us, 9211, 4368us, tc120MXS::eeFrameStateStartLine},
        {800000us, 0us, 9211, 697655us, tc120MXS::eeFrameStateStartLine},
        {106713us, 200000us, 0x7FFF, 106713us, tc120MXS::eeFrameStateFullInterval},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested.count());
        ASSERT_EQ(sensor().setFrameInterval(c.interval).stage, kDone);
        // Zeroing frame control each round makes every case start from the same register value.
        sensor().writeRegister(kFrameControl, 0);
        const std::size_t before = frameCount();
        expose(c.requested);
        EXPECT_EQ(frameCount(), before + 1);  // idle: the start line only
        EXPECT_EQ(sensor().getExposureStartLine(), c.startLine);
        EXPECT_EQ(sensor().getExposure(), c.exposure);
        EXPECT_EQ(sensor().captureFrameState(), c.state);
        // captureFrameState reports the mode the exposure chose, while the frame-state field in
        // the register stays 0.
        EXPECT_EQ(sensor().getFrameState(), 0U);
    }
}

TEST_F(tcTimingTest, ExposureMessagesCarryTheSignature)
{
    ASSERT_EQ(sensor().setFrameInterval(106713us).stage, kDone);
    const std::string sig = sensor_messages::kSetExposure;
    EXPECT_EQ(stdoutOf([this] { sensor().setExposure(80000us); }),
              sig + ": 80000\n" + sig + "start line:2404 roiend: 9215\n" + sig + " after: 80001\n");
    // With the full interval, the messages say the exposure is limited and print no start line.
    EXPECT_EQ(stdoutOf([this] { sensor().setExposure(106713us); }),
              sig + ": 106713\n" + sig + ": Limiting exposure: exposure duration: \n");
}

TEST_F(tcTimingTest, ExposureWhileCapturingAppliesTheFrameStateAtOnce)
{
    ASSERT_EQ(sensor().setFrameInterval(106713us).stage, kDone);
    // The frame state is set to a non-idle value first, so setExposure also rewrites it: two
    // frames go out and the field reads 4 afterwards.
    ASSERT_EQ(sensor().setFrameState(tc120MXS::eeFrameStateFullInterval).stage, kDone);
    const std::size_t before = frameCount();
    expose(80000us);
    EXPECT_EQ(frameCount(), before + 2);
    EXPECT_EQ(sensor().getFrameState(), 4U);
    EXPECT_EQ(sensor().getExposureStartLine(), 2404);
}

TEST_F(tcTimingTest, ExposureWithoutAReadoutWindowKeepsTheOldStartLine)
{
    // This fresh sensor never has the readout-window register written, and frame control is seeded
    // with 77 so an untouched start line can be seen.
    mSensor.reset();
    sensor().writeRegister(kHorizontalPeriod, 499U << kHorizontalPeriodShift);
    sensor().writeRegister(kFrameControl, 77);
    sensor().setMClockMhz(45.0F);
    stderrOf([this] { ASSERT_EQ(sensor().setFrameInterval(106713us).stage, kDone); });
    const std::size_t before = frameCount();
    stderrOf([this] { expose(80000us); });
    EXPECT_EQ(frameCount(), before);  // 0xFFFC is no start line
    EXPECT_EQ(sensor().getExposureStartLine(), 77);
    EXPECT_EQ(sensor().getExposure(), 106757us);
}

TEST_F(tcTimingTest, ZeroOrUnusableMasterClockFillsTheFrameInterval)
{
    for (float clock : {0.0F, -45.0F, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(clock);
        sensor().setMClockMhz(clock);
        ASSERT_EQ(sensor().setFrameInterval(106713us).stage, kDone);
        expose(1000us);
        EXPECT_EQ(sensor().getExposureStartLine(), 0x7FFF);
        EXPECT_EQ(sensor().getExposure(), 106713us);
    }
    // A tiny clock makes a line longer than any interval: the quotient rounds to 0 lines.
    sensor().setMClockMhz(1e-30F);
    expose(1000us);
    EXPECT_EQ(sensor().getExposure(), 106713us);
}

// A requested start and end row, the expected result, and the readout-window value that must be
// stored when the request is accepted.
struct tsWindowCase
{
    std::uint16_t start;
    std::uint16_t end;
    tsSensorResult::teStage result;
    std::uint32_t written;  // the readout-window register when accepted
};

TEST_F(tcTimingTest, ReadoutWindowInGroupsOfFourRows)
{
    // Requested rows sit 32 below sensor rows, so 0 to 9183 become RowS 32 and RowE 9215. An end
    // past 9183 is refused, and so is start 65535.
    const std::vector<tsWindowCase> cases{
        {0, 9183, kDone, 32U + 9215U * kReadoutLastRowUnit},  {0, 9187, kRefused, 0},     {100, 102, kRefused, 0},
        {101, 106, kDone, 132U + 135U * kReadoutLastRowUnit}, {0, 0, kRefused, 0},         // E = 8 = S
        {0, 3, kDone, 32U + 35U * kReadoutLastRowUnit},       {65535, 9183, kRefused, 0},  // wraps to sensor row 31
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        // Seeding the register with 1 makes a refusal visible: no frame is sent and the shadow
        // still holds 1.
        sensor().writeRegister(kReadoutWindow, 1);
        const std::size_t before = frameCount();
        std::string out = stdoutOf([&] { EXPECT_EQ(sensor().setROIArea(c.start, c.end).stage, c.result); });
        EXPECT_EQ(frameCount(), before + (c.result == kDone ? 1U : 0U));
        EXPECT_EQ(shadow(kReadoutWindow), c.result == kDone ? c.written : 1U);
        // rfind at position 0 checks that the output starts with the start-row line, whether the
        // request was accepted or refused.
        EXPECT_EQ(out.rfind("setROIArea start row : ", 0), 0U) << out;
    }
    // Rows 101 and 106 print as sensor rows 133 and 138, and the register receives RowS 132 and
    // RowE 135.
    EXPECT_EQ(stdoutOf([this] { sensor().setROIArea(101, 106); }),
              "setROIArea start row : 133 end row : 138\nsetROIArea RowS: 132 RowE: 135\n");
    EXPECT_EQ(sensor().getFrameReadoutTime(), 423us);  // (500 * (135 - 132 + 35) + 44) / 45
}

struct tsCodeCase
{
    std::uint32_t value;
    tsSensorResult::teStage result;
    std::uint32_t field;
};

TEST_F(tcTimingTest, VerticalModeGainAndFrameStateTables)
{
    // Vertical modes 1, 2, 3, 5, 7 and 15 map to field codes 0 to 5 in that order. Any other mode
    // is refused, sends nothing and leaves the field at 0.
    const std::vector<tsCodeCase> modes{{1, kDone, 0},    {2, kDone, 1},    {3, kDone, 2},    {5, kDone, 3},
                                        {7, kDone, 4},    {15, kDone, 5},   {0, kRefused, 0}, {4, kRefused, 0},
                                        {6, kRefused, 0}, {16, kRefused, 0}};
    for (const auto& c : modes)
    {
        SCOPED_TRACE(c.value);
        sensor().writeRegister(kFrameControl, 0);
        const std::size_t before = frameCount();
        EXPECT_EQ(sensor().setVerticalMode(c.value).stage, c.result);
        EXPECT_EQ(frameCount(), before + (c.result == kDone ? 1U : 0U));
        EXPECT_EQ(sensor().getVerticalMode(), c.field);
        EXPECT_EQ(shadow(kFrameControl), c.field << kVerticalModeShift);
    }
    sensor().writeRegister(kGain, 0);
    // Only gains 3, 7, 12, 13 and 15 are taken. A refused code keeps the previous gain, so the
    // loop ends holding 15.
    for (std::uint32_t gain = 0; gain < 20; ++gain)
    {
        const bool accepted = gain == 3 || gain == 7 || gain == 12 || gain == 13 || gain == 15;
        const std::uint32_t old = sensor().getGain();
        EXPECT_EQ(sensor().setGain(static_cast<tc120MXS::teGain>(gain)).stage, accepted ? kDone : kRefused) << gain;
        EXPECT_EQ(sensor().getGain(), accepted ? gain : old) << gain;
    }
    EXPECT_EQ(shadow(kGain), 15U << kGainShift);
    // From −1 to 6, only the states 0, 1, 3 and 4 are written, each placed at kFrameStateShift.
    for (std::int32_t state = -1; state < 7; ++state)
    {
        const bool accepted = state == 0 || state == 1 || state == 3 || state == 4;
        sensor().writeRegister(kFrameControl, 0);
        const std::size_t before = frameCount();
        EXPECT_EQ(sensor().setFrameState(static_cast<tc120MXS::teFrameState>(state)).stage, accepted ? kDone : kRefused)
            << state;
        EXPECT_EQ(frameCount(), before + (accepted ? 1U : 0U));
        EXPECT_EQ(shadow(kFrameControl), accepted ? static_cast<std::uint32_t>(state) << kFrameStateShift : 0U);
    }
}

TEST_F(tcTimingTest, FieldSettersCheckTheirRanges)
{
    // The period accepts 1 to 8192 and is stored minus one, so 8192 becomes field 8191. The values
    // 0 and 8193 leave 499 in place.
    EXPECT_EQ(sensor().setHorizontalPeriod(0).stage, kRefused);
    EXPECT_EQ(sensor().setHorizontalPeriod(8193).stage, kRefused);
    EXPECT_EQ(shadow(kHorizontalPeriod), 499U << kHorizontalPeriodShift);
    EXPECT_EQ(sensor().setHorizontalPeriod(8192).stage, kDone);
    EXPECT_EQ(shadow(kHorizontalPeriod), 8191U << kHorizontalPeriodShift);
    EXPECT_EQ(sensor().getHorizontalPeriod(), 8192);
    // The start line is limited to 15 bits, so 0x8000 is refused and 0x7FFF is written.
    EXPECT_EQ(sensor().setExposureStartLine(0x8000).stage, kRefused);
    EXPECT_EQ(sensor().setExposureStartLine(0x7FFF).stage, kDone);
    EXPECT_EQ(shadow(kFrameControl), 0x7FFFU);
    // The shutter-reset bit is set and then cleared, while the start-line field beside it keeps
    // 0x7FFF.
    sensor().resetShutter_PSETM(true);
    EXPECT_EQ(shadow(kFrameControl), (0x7FFFU | kShutterReset));
    sensor().resetShutter_PSETM(false);
    EXPECT_EQ(shadow(kFrameControl), 0x7FFFU);
}

TEST_F(tcTimingTest, TestPatternWritesItsSixRegistersTenMicrosecondsApart)
{
    // The lambda clears earlier transfers, expects 60 µs of virtual time (10 µs per register), and
    // returns the frames sent.
    auto sent = [this](tc120MXS::teTestPattern aPattern)
    {
        mBoard.sensor().forgetTransfers();
        const std::int64_t start = mBoard.nowUs();
        EXPECT_EQ(sensor().setTestPattern(aPattern).stage, kDone);
        EXPECT_EQ(mBoard.nowUs() - start, 60);
        return frames();
    };
    // Patterns 1 to 4 send the same six frames, to registers 0x3A, 0x47, 0x55, 0x56, 0x5C and
    // 0x5D.
    const std::vector<tvBytes> on{{0x83, 0xA0, 0x01, 0x50, 0x11}, {0x84, 0x70, 0x00, 0x00, 0x01},
                                  {0x85, 0x50, 0x3F, 0xF3, 0xFF}, {0x85, 0x60, 0x3F, 0xF3, 0xFF},
                                  {0x85, 0xC0, 0x03, 0xC0, 0x28}, {0x85, 0xD0, 0x03, 0x20, 0x28}};
    // Turning the pattern off rewrites the same six registers with other values, and 0x3A goes
    // back to 0x0A40A0.
    const std::vector<tvBytes> off{{0x83, 0xA0, 0x0A, 0x40, 0xA0}, {0x84, 0x70, 0x00, 0x00, 0x00},
                                   {0x85, 0x50, 0x18, 0x31, 0x5F}, {0x85, 0x60, 0x07, 0xF0, 0x12},
                                   {0x85, 0xC0, 0x18, 0x21, 0x60}, {0x85, 0xD0, 0x07, 0xE0, 0x13}};
    for (auto pattern :
         {tc120MXS::eeTestPattern1, tc120MXS::eeTestPattern2, tc120MXS::eeTestPattern3, tc120MXS::eeTestPattern4})
    {
        EXPECT_EQ(sent(pattern), on) << pattern;
    }
    EXPECT_EQ(sent(tc120MXS::eeTestPatternOff), off);
    mBoard.sensor().forgetTransfers();
    // Code 5 is refused before anything is sent.
    EXPECT_EQ(sensor().setTestPattern(static_cast<tc120MXS::teTestPattern>(5)).stage, kRefused);
    EXPECT_EQ(frameCount(), 0U);
}

}  // namespace
