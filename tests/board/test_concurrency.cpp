// The board used from several threads at once: trigger edges, capture control, exposure, register file, version.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/platform/gatecores_map.h"

#include "framekit/edge_delivery.h"
#include "framekit/gpio_edge_source.h"
#include "tests/support/robust_lists.h"
#include "tests/support/thread_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace RozEdarur;
using namespace board_map;
namespace pwm = gatecores_map::pwm;
using namespace frame_ctrl_map;

// Sensor register 122, bits 8..5: the gain code.
constexpr int kRounds = 40;

std::size_t occurrences(const std::string& aText, const std::string& aPart)
{
    std::size_t count = 0;
    for (std::size_t at = aText.find(aPart); at != std::string::npos; at = aText.find(aPart, at + aPart.size()))
    {
        ++count;
    }
    return count;
}

class tcConcurrencyTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        ASSERT_EQ(initialize(), 0);
    }
    // Interval and exposure as the members, the register file and the PWM core hold them agree.
    void expectConsistentTiming()
    {
        const int interval = board().getFrameInterval();
        EXPECT_EQ(registerWord(kIntervalWord), static_cast<std::uint32_t>(interval));
        EXPECT_EQ(mBoard.fpga().read32(pwm::kBase + pwm::kPeriod),
                  static_cast<std::uint32_t>(interval) * pwm::kCyclesPerUs);
        int exposure = 0;
        stdoutOf([&] { exposure = board().getExposure(); });
        EXPECT_EQ(registerWord(kExposureWord), static_cast<std::uint32_t>(exposure));
        EXPECT_LE(exposure, interval);
    }
};

// Edges of the trigger input reach Handler on the framework's delivery thread while capture starts and stops and
// the exposure changes on two other threads: every edge is handled once, no pulse cuts into a frame's readout and
// capture ends with the pulse off.
TEST_F(tcConcurrencyTest, TriggerEdgesDuringStartStopAndExposureChanges)
{
    tc120MXSSensorBoard& b = board();
    ASSERT_EQ(b.setTrigger(eeExternalTrigger), eeSuccess);
    mBoard.setRealTimeEventWaits(true);
    std::string output;
    std::uint64_t edges = 0;
    output = stdoutOf(
        [&]
        {
            tcGpioEdgeSource source(b.triggerGpio(), b.triggerPins().front());
            tcEdgeDelivery delivery(b, source);
            std::thread exposures(
                [&b]
                {
                    for (int round = 0; round < kRounds; ++round)
                    {
                        b.setExposure(20000 + 1000 * round);
                    }
                });
            std::thread trigger(
                [&]
                {
                    for (int round = 0; round < kRounds; ++round)
                    {
                        if (mBoard.driveLine("TRIGGER_IN", (round + 1) % 2))
                        {
                            ++edges;
                            source.waitUntilDelivered(edges);
                        }
                    }
                });
            for (int round = 0; round < kRounds / 4; ++round)
            {
                b.start();
                b.Handler(0, 1);
                b.stop();
            }
            trigger.join();
            exposures.join();
            delivery.stop();
        });
    // Armed for the rising edge: every other level change is an edge event.
    EXPECT_EQ(edges, static_cast<std::uint64_t>(kRounds / 2)) << "the input stayed armed for its rising edge";
    EXPECT_EQ(occurrences(output, "Handler: gpio 0 notification."), edges + kRounds / 4);
    EXPECT_FALSE(b.isCapturing());
    EXPECT_EQ(mBoard.fpga().read32(pwm::kBase + pwm::kControl) & pwm::kEnable, 0U)
        << "a frame in flight does not outlive stop()";
    const std::uint64_t periods = mBoard.pwm().periods();
    mBoard.advance(3 * static_cast<std::int64_t>(b.getFrameInterval()));
    EXPECT_EQ(mBoard.pwm().periods(), periods);
    expectConsistentTiming();
}

// Exposure changes on one thread while capture starts and stops on another: an exposure change rewrites the frame
// state only while the sensor captures, so a stop() on the other thread is never undone and the sensor idles once
// capture has stopped.
TEST_F(tcConcurrencyTest, ExposureChangesBesideStopLeaveTheSensorIdle)
{
    tc120MXSSensorBoard& b = board();
    constexpr int kCycles = 200;
    int capturingAfterStop = 0;
    stdoutOf(
        [&]
        {
            std::atomic<bool> stopped{false};
            std::thread exposures(
                [&]
                {
                    for (int round = 0; !stopped; ++round)
                    {
                        b.setExposure(round % 2 == 0 ? 20000 : 106000);
                    }
                });
            for (int cycle = 0; cycle < kCycles; ++cycle)
            {
                b.start();
                b.stop();
                mBoard.locked(
                    [&]
                    {
                        const std::uint32_t state =
                            mBoard.sensor().registers().at(sensor_map::kFrameControl) >> sensor_map::kFrameStateShift &
                            sensor_map::kFrameStateMask;
                        capturingAfterStop += state != 0 ? 1 : 0;
                    });
            }
            stopped = true;
            exposures.join();
        });
    EXPECT_EQ(capturingAfterStop, 0) << "stops undone by an exposure change";
    EXPECT_EQ(mBoard.sensor().registers().at(sensor_map::kFrameControl) >> sensor_map::kFrameStateShift &
                  sensor_map::kFrameStateMask,
              0U);
}

// Register-file writes run the observer on the writer's thread, beside setExposure on another.
TEST_F(tcConcurrencyTest, GainAndBiasWritesBesideExposureChanges)
{
    tc120MXSSensorBoard& b = board();
    const std::vector<std::uint32_t> gains = {3, 7, 12, 13, 15};
    stdoutOf(
        [&]
        {
            std::thread gain(
                [&]
                {
                    for (int round = 0; round < kRounds; ++round)
                    {
                        writeWord(kGainWord, gains[static_cast<std::size_t>(round) % gains.size()]);
                    }
                });
            std::thread bias(
                [&]
                {
                    for (int round = 0; round < kRounds; ++round)
                    {
                        writeWord(kBiasValueWord, static_cast<std::uint32_t>(round));
                    }
                });
            std::thread exposure(
                [&b]
                {
                    for (int round = 0; round < kRounds; ++round)
                    {
                        b.setExposure(30000 + 500 * round);
                    }
                });
            gain.join();
            bias.join();
            exposure.join();
        });
    EXPECT_EQ((mBoard.sensor().registers().at(sensor_map::kGain) >> sensor_map::kGainShift) & sensor_map::kGainMask,
              gains[(kRounds - 1) % gains.size()]);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract) & kBiasValueMask, static_cast<std::uint32_t>(kRounds - 1));
    expectConsistentTiming();
    stdoutOf([&] { EXPECT_EQ(b.getExposure(), 30000 + 500 * (kRounds - 1)); });
}

// The framework resizes its region list on its thread while binning changes on the register-file thread read the
// list through getImageROI: the list takes its lock, so neither a race nor a read of a freed list can occur.
TEST_F(tcConcurrencyTest, RegionListResizedWhileBinningChangesReadIt)
{
    tc120MXSSensorBoard& b = board();
    std::atomic<bool> binningDone{false};
    stdoutOf(
        [&]
        {
            std::thread framework(
                [&]
                {
                    for (int round = 0; !binningDone; ++round)
                    {
                        b.setNumberOfROI(round % 2 == 0 ? tcMultipleROISensor::kMaxRegions : 2);
                    }
                });
            for (int round = 0; round < kRounds; ++round)
            {
                EXPECT_TRUE(writeWord(kVerticalBinningWord, round % 2 == 0 ? 2 : 1));
            }
            binningDone = true;
            framework.join();
        });
    EXPECT_EQ(b.getROI(), kFullArray) << "binning 2 and back to 1";
}

// Bias words written on the register-file thread while test patterns come and go on another: each change lands
// in the frame controller or in the word a pattern's end restores, so the last value written is in force.
TEST_F(tcConcurrencyTest, BiasWritesBesideTestPatterns)
{
    tc120MXSSensorBoard& b = board();
    stdoutOf(
        [&]
        {
            std::thread patterns(
                [&b]
                {
                    for (int round = 0; round < kRounds; ++round)
                    {
                        b.setTestPattern(eeTestPatternRamp);
                        b.setTestPattern(eeTestPatternOff);
                    }
                });
            for (int round = 0; round < kRounds; ++round)
            {
                writeWord(kBiasValueWord, 0x100U + static_cast<std::uint32_t>(round));
            }
            patterns.join();
        });
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), kBiasOn + 0x100U + static_cast<std::uint32_t>(kRounds - 1));
}

// A reporter that, at setROI's first frame-interval report (the region is being programmed), lets another thread
// start capture and notes whether capture began before setROI was done.
class tcStartDuringSetROI : public tcStatusReporter
{
public:
    explicit tcStartDuringSetROI(tc120MXSSensorBoard& aBoard)
        : mBoard(aBoard)
    {
    }
    void report(teStatus /*aLevel*/, const std::string& aText) override
    {
        if (aText.rfind("setFrameInterval: ", 0) != 0 || mStarted.exchange(true))
        {
            return;
        }
        mStarter = std::thread([this] { mStartResult = mBoard.start(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mCapturingWhileProgramming = mBoard.isCapturing();
    }
    void join() { mStarter.join(); }

    tc120MXSSensorBoard& mBoard;
    std::atomic<bool> mStarted{false};
    std::thread mStarter;
    int mStartResult = -1;
    bool mCapturingWhileProgramming = false;
};

TEST_F(tcConcurrencyTest, StartWaitsForASetROIThatIsProgramming)
{
    tc120MXSSensorBoard& b = board();
    tcStartDuringSetROI reporter(b);
    b.setStatusReporter(&reporter);
    int result = -1;
    stdoutOf([&] { result = b.setROI(ROI(0, 0, 1024, 400)); });
    ASSERT_TRUE(reporter.mStarted);
    reporter.join();
    b.setStatusReporter(&mStatus);
    EXPECT_EQ(result, eeSuccess);
    EXPECT_FALSE(reporter.mCapturingWhileProgramming) << "start() came in between setROI's check and its programming";
    EXPECT_EQ(reporter.mStartResult, eeSuccess);
    EXPECT_TRUE(b.isCapturing());
    stdoutOf([&] { b.stop(); });
}

// The board lock serializes exposure changes and version reads: the published words always match one request.
TEST_F(tcConcurrencyTest, VersionAndExposureFromSeveralThreads)
{
    tc120MXSSensorBoard& b = board();
    const std::string version = b.getVersion();
    std::atomic<int> versionMismatches{0};
    stdoutOf(
        [&]
        {
            std::vector<std::thread> threads;
            for (int thread = 0; thread < 3; ++thread)
            {
                threads.emplace_back(
                    [&b, thread]
                    {
                        for (int round = 0; round < kRounds; ++round)
                        {
                            // Requests far apart, so each thread's exposure moves the interval differently.
                            b.setExposure(thread == 0 ? 5000 : thread == 1 ? 150000 + round : 400000 - round);
                        }
                    });
                threads.emplace_back(
                    [&b, &version, &versionMismatches]
                    {
                        for (int round = 0; round < kRounds; ++round)
                        {
                            if (b.getVersion() != version)
                            {
                                ++versionMismatches;
                            }
                        }
                    });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        });
    EXPECT_EQ(versionMismatches.load(), 0);
    expectConsistentTiming();
}

// The emulated board, on which the chosen thread ends at its next SPI transfer without unwinding, as a killed
// thread does: while it changes the exposure, holding the board lock.
class tcDeadlySpiBoard : public emu::tcEmulatedBoard
{
public:
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override
    {
        if (std::this_thread::get_id() == mVictim)
        {
            syscall(SYS_exit, 0);
        }
        return emu::tcEmulatedBoard::ioctl(aDescriptor, aRequest, apArgument);
    }
    std::thread::id mVictim;
};

// A board constructed on the test's own emulated board.
using tcConcurrencyBoardTest = tcSensorBoardTest;

// The emulated board, on which the first interrupt wait with a time-out (the wait for a frame pulse of start() or
// Handler) runs an action first.
class tcPulseWaitBoard : public emu::tcEmulatedBoard
{
public:
    int poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs) override
    {
        if (aTimeoutMs > 0 && mDuringWait)
        {
            const std::function<void()> action = std::move(mDuringWait);
            mDuringWait = nullptr;
            action();
        }
        return emu::tcEmulatedBoard::poll(apDescriptors, aCount, aTimeoutMs);
    }
    std::function<void()> mDuringWait;
};

// While start() waits for its frame pulse, the operations that take the board lock go on on another thread; a
// region change waits for the capture to run and is then refused as during capture.
TEST_F(tcConcurrencyBoardTest, StartReleasesTheBoardLockWhileItWaitsForTheFramePulse)
{
    for (const teTriggerMode mode : {eeFreeRunning, eeExternalTrigger})
    {
        SCOPED_TRACE(testing::Message() << "trigger mode " << mode);
        tcPulseWaitBoard pulseWait;
        platform::setSystem(pulseWait);
        tc120MXSSensorBoard& b = board();
        std::future<int> others;
        std::future<int> region;
        bool doneDuringWait = false;
        bool regionDuringWait = true;
        stdoutOf(
            [&]
            {
                ASSERT_EQ(b.initialize(), 0);
                ASSERT_EQ(b.setTrigger(mode), eeSuccess);
                pulseWait.mDuringWait = [&]
                {
                    others = std::async(std::launch::async,
                                        [&b]
                                        {
                                            EXPECT_FALSE(b.getVersion().empty());
                                            EXPECT_TRUE(writeWord(kBiasValueWord, 0x123));
                                            return b.setExposure(50000);
                                        });
                    // Long enough for the three calls on a loaded machine; they wait only if start() holds the lock.
                    doneDuringWait = others.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
                    region = runUntilAsleepOrDone<int>([&b] { return b.setROI(ROI(0, 0, 1024, 400)); });
                    regionDuringWait = ready(region);
                };
                EXPECT_EQ(b.start(), eeSuccess);
            });
        ASSERT_TRUE(others.valid()) << "start() waited for no frame pulse";
        EXPECT_TRUE(doneDuringWait) << "the board lock was held across start()'s wait";
        EXPECT_EQ(others.get(), eeSuccess);
        EXPECT_FALSE(regionDuringWait) << "the region changed under a starting capture";
        stdoutOf([&] { EXPECT_EQ(region.get(), eeCaputreInProgress); });
        EXPECT_EQ(b.getROI(), kFullArray);
        EXPECT_TRUE(b.isCapturing());
        EXPECT_EQ(pulseWait.fpga().read32(kBase + kBiasSubtract), kBiasOn | 0x123U);
        stdoutOf([&] { EXPECT_EQ(b.getExposure(), 50000); });
        stdoutOf([&] { b.stop(); });
        EXPECT_TRUE(pulseWait.violations().empty());
        mSensorBoard.reset();
        platform::setSystem(mBoard);
    }
}

// Longer than the full array's frame readout (about 102 ms), so a trigger after it is one the sensor takes.
constexpr std::int64_t kFrameReadoutWaitUs = 200000;

// A triggered frame still running on the interrupt thread while the caller stops capture and starts it again
// free-running: the frame ends first, so its end does not switch off the new capture's frame pulse.
TEST_F(tcConcurrencyBoardTest, TriggeredFrameInFlightCannotEndTheNextCapturesPulse)
{
    tcPulseWaitBoard pulseWait;
    platform::setSystem(pulseWait);
    tc120MXSSensorBoard& b = board();
    std::future<bool> restart;
    stdoutOf(
        [&]
        {
            ASSERT_EQ(b.initialize(), 0);
            ASSERT_EQ(b.setTrigger(eeExternalTrigger), eeSuccess);
            ASSERT_EQ(b.start(), eeSuccess);
            // This frame goes on once the restart has run through (the fault) or waits for it.
            pulseWait.mDuringWait = [&]
            {
                restart = runUntilAsleepOrDone<bool>(
                    [&b]
                    {
                        EXPECT_EQ(b.stop(), eeSuccess);
                        EXPECT_EQ(b.setTrigger(eeFreeRunning), eeSuccess);
                        EXPECT_EQ(b.start(), eeSuccess);
                        return true;
                    });
            };
            // The trigger comes a frame readout after the start's own frame, as the sensor needs.
            pulseWait.advance(kFrameReadoutWaitUs);
            std::thread interrupt([&b] { b.Handler(0, 1); });
            interrupt.join();
            ASSERT_TRUE(restart.valid()) << "the edge produced no frame";
            restart.get();
        });
    EXPECT_TRUE(b.isCapturing());
    EXPECT_NE(pulseWait.fpga().read32(pwm::kBase + pwm::kControl) & pwm::kEnable, 0U)
        << "the free-running pulse was switched off";
    stdoutOf([&] { b.stop(); });
    EXPECT_TRUE(pulseWait.violations().empty());
    mSensorBoard.reset();
    platform::setSystem(mBoard);
}

// The interleavings of start(), stop(), Handler and a new interval that the pulse waits meet: each ends in a state
// that the calls one after the other would have left. The second call runs on another thread from the first's wait
// for its frame pulse, until it has ended or waits.
class tcPulseWaitRaceTest : public tcConcurrencyBoardTest
{
protected:
    void SetUp() override
    {
        tcConcurrencyBoardTest::SetUp();
        platform::setSystem(mPulseWait);
        stdoutOf([this] { ASSERT_EQ(board().initialize(), 0); });
    }
    void TearDown() override
    {
        EXPECT_TRUE(mPulseWait.violations().empty());
        mSensorBoard.reset();
        platform::setSystem(mBoard);
        tcConcurrencyBoardTest::TearDown();
    }
    // A triggered capture whose start-up frame the sensor has read out: an edge now produces two frames.
    void captureTriggered()
    {
        ASSERT_EQ(board().setTrigger(eeExternalTrigger), eeSuccess);
        stdoutOf([this] { ASSERT_EQ(board().start(), eeSuccess); });
        mPulseWait.advance(kFrameReadoutWaitUs);
    }
    // aFirst, with aSecond started from its first pulse wait; the second's result.
    int race(const std::function<void()>& aFirst, const std::function<int()>& aSecond)
    {
        std::future<int> second;
        mPulseWait.mDuringWait = [&] { second = runUntilAsleepOrDone(aSecond); };
        int result = -1;
        stdoutOf(
            [&]
            {
                aFirst();
                EXPECT_TRUE(second.valid()) << "the first call waited for no frame pulse";
                result = second.valid() ? second.get() : -1;
            });
        return result;
    }
    bool pulseOn() { return (mPulseWait.fpga().read32(pwm::kBase + pwm::kControl) & pwm::kEnable) != 0; }
    std::uint32_t frameState()
    {
        return mPulseWait.sensor().registers().at(sensor_map::kFrameControl) >> sensor_map::kFrameStateShift &
               sensor_map::kFrameStateMask;
    }

    tcPulseWaitBoard mPulseWait;
};

// stop() while start() waits for its pulse: the capture started is the one stopped, not left marked capturing with
// the pulse off (which would also refuse the next start() with 6).
TEST_F(tcPulseWaitRaceTest, StopDuringAStartEndsTheCaptureItStarted)
{
    for (const teTriggerMode mode : {eeFreeRunning, eeExternalTrigger})
    {
        SCOPED_TRACE(testing::Message() << "trigger mode " << mode);
        ASSERT_EQ(board().setTrigger(mode), eeSuccess);
        EXPECT_EQ(race([this] { EXPECT_EQ(board().start(), eeSuccess); }, [this] { return board().stop(); }),
                  eeSuccess);
        EXPECT_FALSE(board().isCapturing());
        EXPECT_FALSE(pulseOn());
        EXPECT_EQ(frameState(), 0U);
        stdoutOf([this] { EXPECT_EQ(board().start(), eeSuccess); });
        stdoutOf([this] { board().stop(); });
    }
}

// An edge while a triggered start() waits for its pulse: capture has not begun, so the edge makes no frame (as one
// before the start), and nothing pulses into the start's period.
TEST_F(tcPulseWaitRaceTest, EdgeDuringATriggeredStartMakesNoFrame)
{
    ASSERT_EQ(board().setTrigger(eeExternalTrigger), eeSuccess);
    const std::uint64_t periods = mPulseWait.pwm().periods();
    EXPECT_EQ(race([this] { EXPECT_EQ(board().start(), eeSuccess); },
                   [this]
                   {
                       board().Handler(0, 1);
                       return 0;
                   }),
              0);
    EXPECT_EQ(mPulseWait.pwm().periods(), periods) << "no period ended";
    EXPECT_EQ(mPulseWait.sensor().framesStarted(), 0U);
    EXPECT_TRUE(board().isCapturing());
    EXPECT_FALSE(pulseOn());
    stdoutOf([this] { board().stop(); });
}

// stop() while an edge's frame sequence runs: the sequence's two frames are taken in the capture frame state, and
// the sensor idles after them.
TEST_F(tcPulseWaitRaceTest, StopDuringATriggeredFrameLetsItsFramesBeTaken)
{
    captureTriggered();
    const std::uint64_t frames = mPulseWait.sensor().framesStarted();
    EXPECT_EQ(race([this] { board().Handler(0, 1); }, [this] { return board().stop(); }), eeSuccess);
    EXPECT_EQ(mPulseWait.sensor().framesStarted() - frames, 2U);
    EXPECT_FALSE(board().isCapturing());
    EXPECT_FALSE(pulseOn());
    EXPECT_EQ(frameState(), 0U);
}

// A longer interval set while an edge's frame sequence runs: the core takes a period written while it runs at the
// running period's end, so the sequence's waits must be for periods of one length. It keeps its own interval and
// both its frames; the new interval applies after it.
TEST_F(tcPulseWaitRaceTest, IntervalLengthenedDuringATriggeredFrameAppliesAfterIt)
{
    captureTriggered();
    const int longer = 3 * board().getFrameInterval();
    const std::uint64_t frames = mPulseWait.sensor().framesStarted();
    EXPECT_EQ(race([this] { board().Handler(0, 1); }, [&] { return board().setFrameInterval(longer); }), eeSuccess);
    EXPECT_EQ(mPulseWait.sensor().framesStarted() - frames, 2U) << "the second pulse came after the second wait";
    EXPECT_FALSE(pulseOn());
    EXPECT_EQ(board().getFrameInterval(), longer);
    EXPECT_EQ(mPulseWait.fpga().read32(pwm::kBase + pwm::kPeriod),
              static_cast<std::uint32_t>(longer) * pwm::kCyclesPerUs);
    stdoutOf([this] { board().stop(); });
}

TEST_F(tcConcurrencyBoardTest, BoardLockOfAThreadThatDiedInSetExposureIsRecovered)
{
    REQUIRE_ROBUST_LISTS();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' thread bookkeeping cannot follow a thread that ends without its exit path";
#endif
    tcDeadlySpiBoard deadly;
    platform::setSystem(deadly);
    tc120MXSSensorBoard& b = board();
    std::string output;
    const std::string errors = stderrOf(
        [&]
        {
            output = stdoutOf(
                [&]
                {
                    ASSERT_EQ(b.initialize(), 0);
                    std::thread owner(
                        [&]
                        {
                            deadly.mVictim = std::this_thread::get_id();
                            b.setExposure(50000);
                        });
                    owner.join();
                    deadly.mVictim = std::thread::id();
                    // Taken over by this thread, then by another: the lock was made consistent, not left unrecoverable.
                    EXPECT_EQ(b.setExposure(60000), eeSuccess);
                    std::thread next([&b] { EXPECT_EQ(b.setExposure(70000), eeSuccess); });
                    next.join();
                    EXPECT_FALSE(b.getVersion().empty());
                });
        });
    EXPECT_EQ(errors.find("pthread_mutex_consistent failed"), std::string::npos);
    EXPECT_EQ(b.getFrameInterval(), 106500);
    stdoutOf([&] { EXPECT_EQ(b.getExposure(), 70000); });
    EXPECT_EQ(registerWord(kExposureWord), 70000U);
    // The board goes while the board it runs on still exists.
    mSensorBoard.reset();
    platform::setSystem(mBoard);
}

}  // namespace
