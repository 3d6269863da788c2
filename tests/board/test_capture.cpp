// Capture control on the emulated board: start, stop, the trigger mode, skip frames and the trigger input's Handler.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/sensor_map.h"
#include "tests/platform/gatecores_map.h"
#include "tests/support/thread_state.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace RozEdarur;
using namespace board_map;
namespace pwm = gatecores_map::pwm;
namespace pixel_shift = gatecores_map::pixel_shift;
namespace bad_pixel = gatecores_map::bad_pixel;

// The PWM core's registers from its base.
// The example configuration's 106713 µs, rounded down to the 500-cycle horizontal period.
constexpr std::int64_t kInterval = 106500;
// start(): two 40 µs settles around the half-interval wait, which times out on poll's millisecond grid (54 ms).
constexpr std::int64_t kStartUs = 40 + 54000 + 40;
// A triggered start runs the core for that half interval only: its period does not end, so it makes no pulse.
constexpr std::int64_t kTriggeredStartUs = kStartUs;
// The configured 80000 µs exposure begins at a start line: capture frame state 4.
constexpr std::uint32_t kStartLineState = 4;
using board_messages::kSyncError;

struct tsStateWrite
{
    std::int64_t atUs;
    std::uint32_t state;
    bool operator==(const tsStateWrite& aOther) const { return atUs == aOther.atUs && state == aOther.state; }
};

std::ostream& operator<<(std::ostream& aStream, const tsStateWrite& aWrite)
{
    return aStream << "{" << aWrite.atUs << " us, state " << aWrite.state << "}";
}

// The emulated board, noting the virtual time of every write of the sensor's frame state (register 3, bits 20..18),
// and running mDuringSleep (once) when the next sleep begins.
class tcFrameStateBoard : public emu::tcEmulatedBoard
{
public:
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override
    {
        if (mDuringSleep)
        {
            const std::function<void()> action = std::move(mDuringSleep);
            mDuringSleep = nullptr;
            action();
        }
        return emu::tcEmulatedBoard::nanosleep(apRequest, apRemaining);
    }
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override
    {
        const int result = emu::tcEmulatedBoard::ioctl(aDescriptor, aRequest, apArgument);
        const auto& transfers = sensor().transfers();
        for (; mSeen < transfers.size(); ++mSeen)
        {
            const std::vector<std::uint8_t>& b = transfers[mSeen].bytes;
            if (b.size() == 5 && (((b[0] & 0x7FU) << 4) | (b[1] >> 4)) == 3)
            {
                const std::uint32_t value = ((b[1] & 0x0FU) << 24) | (std::uint32_t{b[2]} << 16) | (b[3] << 8) | b[4];
                mStateWrites.push_back({nowUs(), (value >> 18) & 0x7U});
            }
        }
        return result;
    }
    std::vector<tsStateWrite> stateWritesSince(std::size_t aFirst, std::int64_t aOriginUs) const
    {
        std::vector<tsStateWrite> writes;
        for (std::size_t index = aFirst; index < mStateWrites.size(); ++index)
        {
            writes.push_back({mStateWrites[index].atUs - aOriginUs, mStateWrites[index].state});
        }
        return writes;
    }
    std::size_t stateWriteCount() const { return mStateWrites.size(); }
    std::function<void()> mDuringSleep;

private:
    std::size_t mSeen = 0;
    std::vector<tsStateWrite> mStateWrites;
};

class tcCaptureTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        platform::setSystem(mHardware);
        ASSERT_EQ(initialize(), 0);
        ASSERT_EQ(board().getFrameInterval(), kInterval);
        mStatus.clear();
    }

    // Runs an operation with its output kept in mOutput and its virtual duration in mElapsedUs; its result.
    int timed(const std::function<int()>& aOperation)
    {
        mStateMark = mHardware.stateWriteCount();
        mOriginUs = mHardware.nowUs();
        int result = 0;
        mOutput = stdoutOf([&] { result = aOperation(); });
        mElapsedUs = mHardware.nowUs() - mOriginUs;
        return result;
    }
    std::vector<tsStateWrite> stateWrites() const { return mHardware.stateWritesSince(mStateMark, mOriginUs); }
    std::uint32_t pwmRegister(std::uint64_t aAddress) { return mHardware.fpga().read32(aAddress); }
    std::vector<std::uint32_t> pwmRegisters()
    {
        return {pwmRegister(pwm::kBase + pwm::kControl), pwmRegister(pwm::kBase + pwm::kStatus),
                pwmRegister(pwm::kBase + pwm::kPeriod), pwmRegister(pwm::kBase + pwm::kDuty)};
    }
    bool coreEnabled() { return (mHardware.fpga().read32(pwm::kBase + pwm::kControl) & pwm::kEnable) != 0; }
    std::uint64_t periodsAfter(std::int64_t aMicroseconds)
    {
        const std::uint64_t before = mHardware.pwm().periods();
        mHardware.advance(aMicroseconds);
        return mHardware.pwm().periods() - before;
    }
    std::uint32_t sensorFrameState()
    {
        return (mHardware.sensor().registers().at(sensor_map::kFrameControl) >> sensor_map::kFrameStateShift) &
               sensor_map::kFrameStateMask;
    }
    bool triggerArmed()
    {
        // An armed line queues the rising edge of a pulse and only that: one pulse, one frame sequence.
        const bool rising = mHardware.driveLine("TRIGGER_IN", 1);
        const bool falling = mHardware.driveLine("TRIGGER_IN", 0);
        EXPECT_FALSE(falling) << "the trailing edge of a trigger pulse was armed too";
        return rising;
    }
    void startIn(teTriggerMode aMode)
    {
        ASSERT_EQ(board().setTrigger(aMode), eeSuccess);
        ASSERT_EQ(timed([this] { return board().start(); }), eeSuccess);
    }

    tcFrameStateBoard mHardware;
    std::string mOutput;
    std::int64_t mOriginUs = 0;
    std::int64_t mElapsedUs = 0;
    std::size_t mStateMark = 0;
};

struct tsStartCase
{
    teTriggerMode mode;
    std::int64_t elapsedUs;
    // Frame-state writes, with their time after the call began.
    std::vector<tsStateWrite> stateWrites;
    bool coreLeftEnabled;
    int streamMode;
    int bufferCount;
};

void PrintTo(const tsStartCase& aCase, std::ostream* apStream) { *apStream << "trigger mode " << aCase.mode; }

class tcStartTest : public tcCaptureTest, public testing::WithParamInterface<tsStartCase>
{
};

// Free-running starts the pulse before the sensor leaves idle (its first pulse ends the first period, after the
// sensor took its capture frame state) and keeps it running; a triggered start arms the sensor first, runs the core
// for half a period and switches it off, and the stream waits for triggered frames.
TEST_P(tcStartTest, StartRunsThePulseSequenceOfTheModeAndReportsIt)
{
    const tsStartCase& c = GetParam();
    ASSERT_EQ(board().setTrigger(c.mode), eeSuccess);
    mHardware.fpga().write32(pixel_shift::kBase + pixel_shift::kControl, pixel_shift::kReset);
    mHardware.fpga().write32(bad_pixel::kCore + bad_pixel::kControl, bad_pixel::kReset);

    EXPECT_EQ(timed([this] { return board().start(); }), eeSuccess);
    EXPECT_EQ(mOutput, "");
    EXPECT_TRUE(board().isCapturing());
    EXPECT_EQ(mElapsedUs, c.elapsedUs);
    EXPECT_EQ(stateWrites(), c.stateWrites);
    EXPECT_EQ(sensorFrameState(), kStartLineState);
    EXPECT_EQ(coreEnabled(), c.coreLeftEnabled);
    EXPECT_EQ(mHardware.pwm().running(), c.coreLeftEnabled);
    EXPECT_EQ(periodsAfter(3 * kInterval), c.coreLeftEnabled ? 3U : 0U) << "the pulse runs on only when free-running";
    EXPECT_EQ(board().getStreamer()->getMode(), c.streamMode);
    EXPECT_EQ(board().getStreamer()->getBufferCount(), c.bufferCount);
    EXPECT_EQ(mHardware.fpga().read32(pixel_shift::kBase + pixel_shift::kControl) & pixel_shift::kReset, 0U)
        << "pipeline out of reset";
    EXPECT_EQ(mHardware.fpga().read32(bad_pixel::kCore + bad_pixel::kControl) & bad_pixel::kReset, 0U);
    EXPECT_EQ(reportsAt(tcStatusReporter::eeCaptureStarted), std::vector<std::string>{"Starting capture..."});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, tcStartTest,
    testing::Values(tsStartCase{eeFreeRunning, kStartUs, {{0, 0}, {kStartUs, kStartLineState}}, true, 0, 4},
                    tsStartCase{eeExternalTrigger, kTriggeredStartUs, {{0, 0}, {0, kStartLineState}}, false, 2, 8}),
    [](const testing::TestParamInfo<tsStartCase>& aInfo)
    { return aInfo.param.mode == eeFreeRunning ? "FreeRunning" : "ExternalTrigger"; });

TEST_F(tcCaptureTest, TriggeredStartDoublesTheBufferCountWithinSixteenBits)
{
    ASSERT_EQ(board().setTrigger(eeExternalTrigger), eeSuccess);
    const std::vector<std::pair<int, int>> counts = {{1, 2}, {0x7FFF, 0xFFFE}, {0x8001, 0x0002}, {0x12345, 0x468A}};
    for (const auto& count : counts)
    {
        board().getStreamer()->setBufferCount(count.first);
        ASSERT_EQ(timed([this] { return board().start(); }), eeSuccess);
        EXPECT_EQ(board().getStreamer()->getBufferCount(), count.second) << count.first;
        timed([this] { return board().stop(); });
    }
}

// Each triggered start doubles the count the stream had before it and stop() gives that count back, so cycle after
// cycle the stream gets the same counts (compounding, the count would reach 0 after 14 cycles).
TEST_F(tcCaptureTest, RepeatedTriggeredCyclesDoubleTheSameCountEachTime)
{
    board().getStreamer()->setBufferCount(4);
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        startIn(eeExternalTrigger);
        EXPECT_EQ(board().getStreamer()->getBufferCount(), 8);
        EXPECT_EQ(timed([this] { return board().stop(); }), eeSuccess);
        EXPECT_EQ(board().getStreamer()->getBufferCount(), 4);
    }
    // Free-running capture leaves the count alone, and its stop() has nothing to give back.
    startIn(eeFreeRunning);
    board().getStreamer()->setBufferCount(6);
    timed([this] { return board().stop(); });
    EXPECT_EQ(board().getStreamer()->getBufferCount(), 6);
}

TEST_F(tcCaptureTest, StartingTwiceReportsTheSyncErrorAndChangesNothing)
{
    for (const teTriggerMode mode : {eeFreeRunning, eeExternalTrigger})
    {
        SCOPED_TRACE(mode);
        startIn(mode);
        const bool enabled = coreEnabled();
        const int buffers = board().getStreamer()->getBufferCount();
        const std::size_t frames = mHardware.sensor().transfers().size();
        mStatus.clear();

        EXPECT_EQ(timed([this] { return board().start(); }), eeCaptureNotStarted);
        EXPECT_EQ(mOutput, kSyncError);
        EXPECT_EQ(mElapsedUs, 0);
        EXPECT_EQ(mHardware.sensor().transfers().size(), frames) << "no frame-state write";
        EXPECT_EQ(coreEnabled(), enabled);
        EXPECT_EQ(board().getStreamer()->getBufferCount(), buffers);
        EXPECT_TRUE(board().isCapturing());
        EXPECT_TRUE(mStatus.reports().empty());
        timed([this] { return board().stop(); });
    }
}

// stop() runs every step in every state: the sensor goes idle, the frame in progress gets one interval, the pulse
// stops and the pipeline is held in reset.
TEST_F(tcCaptureTest, StopEndsCaptureFromEveryState)
{
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"never started", [] {}},
        {"free-running", [this] { startIn(eeFreeRunning); }},
        {"externally triggered", [this] { startIn(eeExternalTrigger); }},
        {"stopped", [this] { timed([this] { return board().stop(); }); }},
    };
    for (const auto& state : states)
    {
        SCOPED_TRACE(state.first);
        state.second();
        mStatus.clear();

        EXPECT_EQ(timed([this] { return board().stop(); }), eeSuccess);
        EXPECT_EQ(mOutput, "");
        EXPECT_FALSE(board().isCapturing());
        EXPECT_EQ(mElapsedUs, kInterval);
        EXPECT_EQ(stateWrites(), (std::vector<tsStateWrite>{{0, 0}}));
        EXPECT_FALSE(coreEnabled());
        EXPECT_EQ(periodsAfter(3 * kInterval), 0U);
        EXPECT_EQ(mHardware.fpga().read32(pixel_shift::kBase + pixel_shift::kControl) & pixel_shift::kReset,
                  pixel_shift::kReset);
        EXPECT_EQ(mHardware.fpga().read32(bad_pixel::kCore + bad_pixel::kControl) & bad_pixel::kReset,
                  bad_pixel::kReset);
        EXPECT_EQ(reportsAt(tcStatusReporter::eeCaptureEnded), std::vector<std::string>{"Ending capture..."});
        EXPECT_TRUE(reportsAt(tcStatusReporter::eeCaptureStarted).empty());
    }
}

TEST_F(tcCaptureTest, TriggerModeArmsTheTriggerInputAndRefusesOtherModes)
{
    struct tsCase
    {
        int mode;
        int result;
        teTriggerMode modeAfter;
        bool armedAfter;
        bool skipFrames;
    };
    const std::vector<tsCase> cases = {
        {1, eeSuccess, eeExternalTrigger, true, true},
        {2, eeArgumentOutOfRange, eeExternalTrigger, true, true},
        {0, eeSuccess, eeFreeRunning, false, false},
        {-1, eeArgumentOutOfRange, eeFreeRunning, false, false},
        {2, eeArgumentOutOfRange, eeFreeRunning, false, false},
        {1, eeSuccess, eeExternalTrigger, true, true},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(board().setTrigger(static_cast<teTriggerMode>(c.mode)), c.result);
        EXPECT_EQ(board().getTrigger(), c.modeAfter);
        EXPECT_EQ(triggerArmed(), c.armedAfter);
        bool skip = !c.skipFrames;
        EXPECT_TRUE(board().GetSkipFrames(skip));
        EXPECT_EQ(skip, c.skipFrames);
    }
}

TEST_F(tcCaptureTest, TriggerModeCannotChangeWhileCapturing)
{
    for (const teTriggerMode mode : {eeFreeRunning, eeExternalTrigger})
    {
        SCOPED_TRACE(mode);
        startIn(mode);
        const teTriggerMode other = mode == eeFreeRunning ? eeExternalTrigger : eeFreeRunning;
        EXPECT_EQ(board().setTrigger(other), eeCaputreInProgress);
        EXPECT_EQ(board().setTrigger(static_cast<teTriggerMode>(2)), eeCaputreInProgress) << "capture is checked first";
        EXPECT_EQ(board().getTrigger(), mode);
        EXPECT_EQ(triggerArmed(), mode == eeExternalTrigger);
        timed([this] { return board().stop(); });
        EXPECT_EQ(board().setTrigger(other), eeSuccess) << "accepted again once stopped";
    }
}

// A notification only prints its line unless a triggered capture runs: then it produces one frame sequence, the
// core on for two periods (the sensor takes the pulse at the end of each) and off before a third.
TEST_F(tcCaptureTest, HandlerPrintsItsLineAndPulsesOnlyDuringTriggeredCapture)
{
    struct tsCase
    {
        const char* state;
        std::function<void()> enter;
        unsigned pin;
        unsigned value;
        std::int64_t blocksUs;
        std::uint64_t periods;
        std::uint64_t frames;
    };
    const std::vector<tsCase> cases = {
        {"idle, free-running", [] {}, 5, 1, 0, 0, 0},
        {"idle, external trigger", [this] { ASSERT_EQ(board().setTrigger(eeExternalTrigger), eeSuccess); }, 5, 1, 0, 0,
         0},
        {"capturing, free-running", [this] { startIn(eeFreeRunning); }, 0, 0, 0, 0, 0},
        {"capturing, external trigger",
         [this]
         {
             timed([this] { return board().stop(); });
             startIn(eeExternalTrigger);
         },
         0, 1, 2 * kInterval, 2, 2},
        {"stopped after triggered capture", [this] { timed([this] { return board().stop(); }); }, 4294967295U, 7, 0, 0,
         0},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.state);
        c.enter();
        const std::vector<std::uint32_t> registersBefore = pwmRegisters();
        const std::uint64_t periodsBefore = mHardware.pwm().periods();
        const std::uint64_t sensorFramesBefore = mHardware.sensor().framesStarted();
        const std::size_t framesBefore = mHardware.sensor().transfers().size();
        mStatus.clear();

        timed(
            [&]
            {
                board().Handler(c.pin, c.value);
                return 0;
            });
        EXPECT_EQ(mOutput, board_messages::kGpioNotification + std::to_string(c.pin) +
                               board_messages::kGpioNotificationValue + std::to_string(c.value) + "\n");
        EXPECT_EQ(mElapsedUs, c.blocksUs);
        EXPECT_EQ(mHardware.pwm().periods() - periodsBefore, c.periods);
        EXPECT_EQ(mHardware.sensor().framesStarted() - sensorFramesBefore, c.frames);
        EXPECT_EQ(mHardware.sensor().transfers().size(), framesBefore);
        EXPECT_TRUE(mStatus.reports().empty());
        if (c.periods == 0)
        {
            EXPECT_EQ(pwmRegisters(), registersBefore) << "no PWM register touched";
        }
        else
        {
            EXPECT_FALSE(coreEnabled()) << "off again after the frame";
            EXPECT_EQ(pwmRegister(pwm::kBase + pwm::kPeriod), registersBefore[2]) << "period unchanged";
            EXPECT_EQ(periodsAfter(3 * kInterval), 0U);
        }
    }
}

// Edges as fast as the interrupt thread takes them, the first right after a triggered start: every pulse comes a
// frame readout after the one before, so the sensor starts the start's frame (if any) and both frames of every
// edge. Both intervals are shorter than twice the readout; the one below a millisecond is also shorter than the
// millisecond steps of the start's half-interval wait, whose period then ends (and pulses) within it.
TEST_F(tcCaptureTest, EdgesRightAfterTheStartAndEachOtherComeAfterTheSensorsReadout)
{
    struct tsCase
    {
        const char* interval;
        std::function<void()> enter;
        std::uint64_t startFrames;
    };
    const std::vector<tsCase> cases = {
        {"the configured interval", [] {}, 0},
        {"an interval below a millisecond",
         [this]
         {
             // Eight rows read out in (500 * (8 + 35) + 44) / 45 = 478 us; the interval rounds to 500 us.
             stdoutOf([this] { ASSERT_EQ(board().setROI(ROI(0, 0, 1024, 8)), eeSuccess); });
             ASSERT_EQ(board().setFrameInterval(600), eeSuccess);
             ASSERT_EQ(board().getFrameInterval(), 500);
         },
         1},
    };
    constexpr std::uint64_t kEdges = 4;
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.interval);
        c.enter();
        const std::uint64_t framesBefore = mHardware.sensor().framesStarted();
        startIn(eeExternalTrigger);
        EXPECT_EQ(mHardware.sensor().framesStarted() - framesBefore, c.startFrames);
        for (std::uint64_t edge = 0; edge < kEdges; ++edge)
        {
            timed(
                [this]
                {
                    board().Handler(0, 1);
                    return 0;
                });
        }
        EXPECT_EQ(mHardware.sensor().framesStarted() - framesBefore, c.startFrames + 2 * kEdges);
        std::string violations;
        for (const emu::tsViolation& violation : mHardware.violations())
        {
            violations += violation.line() + "\n";
        }
        EXPECT_EQ(violations, "");
        timed([this] { return board().stop(); });
    }
}

// While stop() lets the last frame end, a region or trigger-mode change on another thread waits: the sensor is
// still reading that frame out and the pulse is still on. Once stop() has ended the capture the change is applied,
// as after that stop, neither refused nor dropped.
TEST_F(tcCaptureTest, RegionAndTriggerModeChangedDuringStopApplyOnceItEnded)
{
    const ROI changed(0, 0, 1024, 400);
    for (const teTriggerMode mode : {eeFreeRunning, eeExternalTrigger})
    {
        SCOPED_TRACE(mode);
        startIn(mode);
        const teTriggerMode other = mode == eeFreeRunning ? eeExternalTrigger : eeFreeRunning;
        std::future<std::pair<int, int>> change;
        bool doneDuringStop = true;
        mHardware.mDuringSleep = [&]
        {
            change = runUntilAsleepOrDone<std::pair<int, int>>(
                [&] { return std::make_pair(board().setROI(changed), board().setTrigger(other)); });
            doneDuringStop = ready(change);
        };
        EXPECT_EQ(timed([this] { return board().stop(); }), eeSuccess);
        ASSERT_TRUE(change.valid());
        std::pair<int, int> codes;
        stdoutOf([&] { codes = change.get(); });
        EXPECT_FALSE(doneDuringStop) << "changed while the sensor still read the last frame out";
        EXPECT_EQ(codes, std::make_pair(int{eeSuccess}, int{eeSuccess}));
        EXPECT_EQ(board().getROI(), changed);
        EXPECT_EQ(board().getTrigger(), other);
        stdoutOf([&] { ASSERT_EQ(board().setROI(kFullArray), eeSuccess); });
    }
}

// A board whose validate() refuses: start() answers 4 before it looks at anything else.
class tcRefusingBoard : public tc120MXSSensorBoard
{
public:
    using tc120MXSSensorBoard::tc120MXSSensorBoard;
    int validate() override { return eeModeNotAccepted; }
};

using tcValidationTest = tcSensorBoardTest;

TEST_F(tcValidationTest, StartThatValidateRefusesAnswersFourAndChangesNothing)
{
    stdoutOf([this] { mSensorBoard = std::make_unique<tcRefusingBoard>("/dev/spidev0.0"); });
    mSensorBoard->setStatusReporter(&mStatus);
    ASSERT_EQ(initialize(), 0);
    mStatus.clear();
    const std::size_t frames = mBoard.sensor().transfers().size();
    const std::uint32_t pwmControl = mBoard.fpga().read32(pwm::kBase + pwm::kControl);
    const std::uint32_t pixelShiftControl = mBoard.fpga().read32(pixel_shift::kBase + pixel_shift::kControl);
    int result = 0;
    EXPECT_EQ(stdoutOf([&] { result = board().start(); }), "");
    EXPECT_EQ(result, eeModeNotAccepted);
    EXPECT_FALSE(board().isCapturing());
    EXPECT_EQ(mBoard.sensor().transfers().size(), frames);
    EXPECT_EQ(mBoard.fpga().read32(pwm::kBase + pwm::kControl), pwmControl);
    EXPECT_EQ(mBoard.fpga().read32(pixel_shift::kBase + pixel_shift::kControl), pixelShiftControl)
        << "the pipeline stays in reset";
    EXPECT_TRUE(mStatus.reports().empty());
}

}  // namespace
