// Soak: the framework's threads drive the board at random on the strict emulated board; invariants at quiet points.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/board/sensor_wire.h"
#include "tests/platform/gatecores_map.h"

#include "framekit/abstract_handler.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace RozEdarur;
using namespace board_map;
namespace pwm = gatecores_map::pwm;

// The run's size and seed come from HIRESCAM_SOAK_OPERATIONS and HIRESCAM_SOAK_SEED; bench/board_soak.sh runs it long.
constexpr unsigned long kShortRunOperations = 3000;
constexpr unsigned long kDefaultSeed = 1;
// Each thread's operations between two quiet points.
constexpr int kCallerOperations = 12;
constexpr int kWriterOperations = 12;
constexpr int kEdgeOperations = 6;
// At a quiet point the board idles (or captures) for up to this much virtual time.
constexpr std::int64_t kMaxIdleUs = 20'000'000;
// Regions end within this many output rows, so that the sensor can read them out at every binning factor (up to
// 15): a region the sensor refuses stays the board's region without reaching the frame controller, as designed.
constexpr std::int32_t kRegionRowLimit = 612;
using sensor_map::kArrayColumns;
constexpr std::uint32_t kSensorValueMask = 0x0FFFFFFF;  // the 28 value bits of a write frame

unsigned long fromEnvironment(const char* apName, unsigned long aDefault)
{
    const char* text = std::getenv(apName);
    return text == nullptr ? aDefault : std::strtoul(text, nullptr, 0);
}

int uniform(std::mt19937_64& aRandom, int aLow, int aHigh)
{
    return std::uniform_int_distribution<int>(aLow, aHigh)(aRandom);
}

template <typename tValue, std::size_t tCount>
const tValue& oneOf(std::mt19937_64& aRandom, const tValue (&aValues)[tCount])
{
    return aValues[static_cast<std::size_t>(uniform(aRandom, 0, static_cast<int>(tCount) - 1))];
}

// What the framework's calling thread expects from its own operations and their results.
struct tsCallerState
{
    bool capturing = false;
    teTriggerMode mode = eeFreeRunning;
    teTriggerMode captureMode = eeFreeRunning;  // the mode of the running capture
    teTestPattern pattern = eeTestPatternOff;
};

// What the register-file writer expects: the last gain and bias words the board accepted.
struct tsWriterState
{
    std::uint32_t gain = 15;
    std::uint32_t biasValue = 400;
    bool biasOn = true;
};

// A silent framework: the soak's reports would only fill memory.
class tcNoReports : public tcStatusReporter
{
public:
    void report(teStatus /*aLevel*/, const std::string& /*aText*/) override {}
};

// The frame intervals the caller asks for: any, or only intervals (and exposures) shorter than twice the readout of
// the region in force, where a pulse too soon after a frame would fall into that frame's readout.
enum class teIntervals
{
    eeAny,
    eeBelowTwoReadouts
};

class tcSoakTest : public tcSensorBoardTest, public testing::WithParamInterface<teIntervals>
{
protected:
    // A request for the caller's exposure or interval: up to 700 ms, or below twice the readout in force.
    int timeRequest(std::mt19937_64& aRandom, int aLow)
    {
        const int longest = GetParam() == teIntervals::eeAny ? 700000 : 2 * board().getMinFrameIntervalMicroS() - 1;
        return uniform(aRandom, aLow, longest);
    }

    void callerOperation(std::mt19937_64& aRandom, tsCallerState& aState)
    {
        tc120MXSSensorBoard& b = board();
        switch (uniform(aRandom, 0, 9))
        {
        case 0:
        {
            const int y = 4 * uniform(aRandom, 0, kRegionRowLimit / 4 - 1);
            const int height = 4 * uniform(aRandom, 1, (kRegionRowLimit - y) / 4);
            const int x = 8 * uniform(aRandom, 0, kArrayColumns / 8 - 1);
            const int width = 8 * uniform(aRandom, 1, (kArrayColumns - x) / 8);
            // Now and then a column off the 8-column grid, which the board refuses.
            const bool offGrid = uniform(aRandom, 0, 9) == 0;
            const int code = b.setROI(ROI(y, offGrid ? x + 4 : x, width, height));
            EXPECT_EQ(code, aState.capturing ? eeCaputreInProgress : offGrid ? eeArgumentOutOfRange : eeSuccess);
            break;
        }
        case 1:
            EXPECT_EQ(b.setExposure(timeRequest(aRandom, 1)), eeSuccess);
            break;
        case 2:
            EXPECT_EQ(b.setFrameInterval(timeRequest(aRandom, -1000)), eeSuccess);
            break;
        case 3:
        {
            const teTestPattern patterns[] = {eeTestPatternOff, eeTestPatternRamp, eeTestPatternHorizontalRamp,
                                              eeTestPatternVerticalRamp, static_cast<teTestPattern>(5)};
            const teTestPattern pattern = oneOf(aRandom, patterns);
            const int code = b.setTestPattern(pattern);
            if (pattern == static_cast<teTestPattern>(5))
            {
                EXPECT_EQ(code, eeArgumentOutOfRange);
                break;
            }
            EXPECT_EQ(code, eeSuccess);
            aState.pattern = pattern;
            break;
        }
        case 4:
        {
            const char* const commands[][2] = {{"SBPR", "1"},  {"SBPR", "0"}, {"GBPR", ""}, {"SBPRM", "1"},
                                               {"SBPRM", "0"}, {"GBPRM", ""}, {"EXPM", ""}, {"SBPR", "x"}};
            const auto& command = oneOf(aRandom, commands);
            std::string name = command[0];
            std::string arguments = command[1];
            EXPECT_FALSE(mCommands->execute(name, arguments).empty()) << name;
            break;
        }
        case 5:
        {
            const int code = b.start();
            EXPECT_EQ(code, aState.capturing ? eeCaptureNotStarted : eeSuccess);
            if (!aState.capturing)
            {
                aState.capturing = true;
                aState.captureMode = aState.mode;
            }
            break;
        }
        case 6:
        case 7:
            EXPECT_EQ(b.stop(), eeSuccess);
            aState.capturing = false;
            break;
        case 8:
        {
            // External triggering more often than the others, so that edges find triggered captures in every run.
            const teTriggerMode modes[] = {eeFreeRunning, eeExternalTrigger, eeExternalTrigger,
                                           static_cast<teTriggerMode>(2)};
            const teTriggerMode mode = oneOf(aRandom, modes);
            const int code = b.setTrigger(mode);
            if (aState.capturing)
            {
                EXPECT_EQ(code, eeCaputreInProgress);
            }
            else if (mode != eeFreeRunning && mode != eeExternalTrigger)
            {
                EXPECT_EQ(code, eeArgumentOutOfRange);
            }
            else
            {
                EXPECT_EQ(code, eeSuccess);
                aState.mode = mode;
            }
            break;
        }
        default:
            EXPECT_FALSE(b.getVersion().empty());
            break;
        }
    }

    static void writerOperation(std::mt19937_64& aRandom, tsWriterState& aState)
    {
        switch (uniform(aRandom, 0, 3))
        {
        case 0:
        {
            const std::uint32_t gains[] = {3, 7, 12, 13, 15, 4};
            const std::uint32_t gain = oneOf(aRandom, gains);
            EXPECT_TRUE(writeWord(kGainWord, gain));
            if (gain != 4)
            {
                aState.gain = gain;
            }
            break;
        }
        case 1:
        {
            // Zero often, as turning the bias off by its value is a case of its own; above 11 bits it is ignored.
            const std::uint32_t values[] = {0, 0x190, static_cast<std::uint32_t>(uniform(aRandom, 0, 0x7FF)), 0x900};
            const std::uint32_t value = oneOf(aRandom, values);
            EXPECT_TRUE(writeWord(kBiasValueWord, value));
            if (value <= kBiasValueMask)
            {
                aState.biasValue = value;
            }
            break;
        }
        case 2:
        {
            const auto enable = static_cast<std::uint32_t>(uniform(aRandom, 0, 2));
            EXPECT_TRUE(writeWord(kBiasEnableWord, enable));
            aState.biasOn = enable != 0;
            break;
        }
        default:
        {
            const std::uint32_t factors[] = {1, 2, 3, 5, 7, 15, 4};
            EXPECT_TRUE(writeWord(kVerticalBinningWord, oneOf(aRandom, factors)));
            break;
        }
        }
    }

    // A trigger edge as the framework's GPIO notification hands it to the board, on the interrupt thread.
    void edgeOperation()
    {
        mTriggerLevel = 1U - mTriggerLevel;
        std::uint64_t periods = 0;
        mBoard.locked([&] { periods = mBoard.pwm().periods(); });
        const bool triggered = board().isCapturing() && board().getTrigger() == eeExternalTrigger;
        board().Handler(board().triggerPins().front(), mTriggerLevel);
        ++mEdges;
        std::uint64_t periodsAfter = 0;
        mBoard.locked([&] { periodsAfter = mBoard.pwm().periods(); });
        if (triggered && periodsAfter > periods)
        {
            ++mTriggeredFrames;
        }
    }

    // A frame that started while another thread was part of the way through reprogramming the region or the
    // binning (the board takes no lock for them) is cut from a window and mode of two settings; the frame
    // controller refuses it. Such frames are what capture meets here; any other violation is a fault.
    static bool halfProgrammedFrame(const std::string& aText)
    {
        return aText.rfind("region rows ", 0) == 0 || aText.rfind("resolution ", 0) == 0;
    }

    // Every invariant at a quiet point: no thread is inside the board.
    void checkQuietPoint(const tsCallerState& aCaller, const tsWriterState& aWriter)
    {
        tc120MXSSensorBoard& b = board();
        std::string violations;
        std::map<std::uint16_t, std::uint32_t> received;
        std::uint32_t pwmControl = 0;
        std::uint32_t pwmPeriod = 0;
        std::uint32_t resolution = 0;
        std::uint32_t blankOffset = 0;
        std::uint32_t origin = 0;
        std::uint32_t bias = 0;
        mBoard.locked(
            [&]
            {
                for (const emu::tsViolation& violation : mBoard.violations())
                {
                    if (!halfProgrammedFrame(violation.text))
                    {
                        violations += violation.line() + "\n";
                    }
                }
                received = mBoard.sensor().registers();
                mBoard.sensor().forgetTransfers();
                pwmControl = mBoard.fpga().read32(pwm::kBase + pwm::kControl);
                pwmPeriod = mBoard.fpga().read32(pwm::kBase + pwm::kPeriod);
                resolution = mBoard.fpga().read32(frame_ctrl_map::kBase + frame_ctrl_map::kResolution);
                blankOffset = mBoard.fpga().read32(frame_ctrl_map::kBase + frame_ctrl_map::kBlankOffset);
                origin = mBoard.fpga().read32(frame_ctrl_map::kBase + frame_ctrl_map::kRoiOrigin);
                bias = mBoard.fpga().read32(frame_ctrl_map::kBase + frame_ctrl_map::kBiasSubtract);
            });
        ASSERT_EQ(violations, "");

        // Capture state: what the last start or stop said.
        EXPECT_EQ(b.isCapturing(), aCaller.capturing);
        EXPECT_EQ(b.getTrigger(), aCaller.mode);
        EXPECT_EQ(b.getTestPattern(), aCaller.pattern);
        EXPECT_EQ((pwmControl & pwm::kEnable) != 0, aCaller.capturing && aCaller.captureMode == eeFreeRunning)
            << "the frame pulse runs only while capturing free-running";
        const std::uint32_t frameState =
            received.at(sensor_map::kFrameControl) >> sensor_map::kFrameStateShift & sensor_map::kFrameStateMask;
        EXPECT_EQ(frameState != 0, aCaller.capturing) << "the sensor exposes only while capturing";

        // The sensor's registers as it received them are the shadow copy.
        for (const auto& entry : received)
        {
            int shadow = 0;
            ASSERT_EQ(b.peek(entry.first, &shadow), eeSuccess) << "register " << entry.first;
            EXPECT_EQ(static_cast<std::uint32_t>(shadow) & kSensorValueMask, entry.second)
                << "register " << entry.first;
        }
        EXPECT_EQ(received.at(sensor_map::kGain) >> sensor_map::kGainShift & sensor_map::kGainMask, aWriter.gain);

        // The frame controller shows the board's image region and the bias the words and the test pattern leave.
        const ROI image = b.getImageROI();
        EXPECT_EQ(resolution, static_cast<std::uint32_t>(image.height) << 16 | static_cast<std::uint32_t>(image.width));
        EXPECT_EQ(blankOffset, 33U << 16 | static_cast<std::uint32_t>(image.x + 32));
        EXPECT_EQ(origin, static_cast<std::uint32_t>(image.y) << 16 | static_cast<std::uint32_t>(image.x));
        const std::uint32_t expectedBias = aCaller.pattern != eeTestPatternOff ? 0U
                                           : aWriter.biasOn ? frame_ctrl_map::kBiasOn | aWriter.biasValue
                                                            : aWriter.biasValue;
        EXPECT_EQ(bias, expectedBias);

        // Timing: interval and exposure as the board, the register file and the frame pulse hold them.
        const int interval = b.getFrameInterval();
        EXPECT_EQ(registerWord(kIntervalWord), static_cast<std::uint32_t>(interval));
        EXPECT_EQ(pwmPeriod, static_cast<std::uint32_t>(interval) * pwm::kCyclesPerUs);
        int exposure = 0;
        stdoutOf([&] { exposure = b.getExposure(); });
        EXPECT_EQ(registerWord(kExposureWord), static_cast<std::uint32_t>(exposure));
        EXPECT_LE(exposure, interval);
        EXPECT_EQ(registerWord(kMinFrameIntervalWord), static_cast<std::uint32_t>(b.getMinFrameIntervalMicroS()));
    }

    std::unique_ptr<tcAbstractHandler> mCommands;
    unsigned mTriggerLevel = 0;
    unsigned long mEdges = 0;
    unsigned long mTriggeredFrames = 0;
};

// The caller (the framework's command thread), the register-file writer and the trigger input's interrupt
// handler (Handler, as the framework's GPIO notifications call it) work at once in bursts; between bursts the board
// idles for a while and every invariant is checked, no pulse within a frame's readout among them (a violation of the
// strict board). The run starts in external-trigger mode, so that every seed's edges meet triggered captures.
// bench/board_soak.sh runs it long.
TEST_P(tcSoakTest, RandomOperationsOfTheFrameworksThreadsKeepBoardSensorAndCoresAgreeing)
{
    const unsigned long operations = fromEnvironment("HIRESCAM_SOAK_OPERATIONS", kShortRunOperations);
    const unsigned long seed = fromEnvironment("HIRESCAM_SOAK_SEED", kDefaultSeed);
    SCOPED_TRACE(testing::Message() << "HIRESCAM_SOAK_SEED=" << seed << " HIRESCAM_SOAK_OPERATIONS=" << operations);
    tc120MXSSensorBoard& b = board();
    // Each quiet point checks the violations itself, half-programmed frames aside (halfProgrammedFrame).
    provokesViolations();
    ASSERT_EQ(initialize(), 0);
    stdoutOf([&] { ASSERT_EQ(b.setROI(ROI(0, 0, kArrayColumns, kRegionRowLimit)), eeSuccess); });
    tcNoReports silent;
    b.setStatusReporter(&silent);
    // The chain in front of no parent: the bad-pixel handler first; deleted link by link before the board.
    std::vector<std::unique_ptr<tcAbstractHandler>> handlers;
    stdoutOf([&] { mCommands.reset(b.getCustomHandlers(nullptr, nullptr)); });
    for (tcAbstractHandler* handler = mCommands->next(); handler != nullptr; handler = handler->next())
    {
        handlers.emplace_back(handler);
    }

    std::mt19937_64 callerRandom(seed);
    std::mt19937_64 writerRandom(seed + 1);
    std::mt19937_64 idleRandom(seed + 2);
    tsCallerState caller;
    ASSERT_EQ(b.setTrigger(eeExternalTrigger), eeSuccess);
    caller.mode = eeExternalTrigger;
    tsWriterState writer;
    const std::int64_t start = mBoard.nowUs();
    unsigned long done = 0;
    for (unsigned long round = 0; done < operations && !HasFailure(); ++round)
    {
        SCOPED_TRACE(testing::Message() << "quiet point " << round);
        std::string errors;
        stdoutOf(
            [&]
            {
                errors = stderrOf(
                    [&]
                    {
                        std::thread writerThread(
                            [&]
                            {
                                for (int operation = 0; operation < kWriterOperations; ++operation)
                                {
                                    writerOperation(writerRandom, writer);
                                }
                            });
                        std::thread edgeThread(
                            [&]
                            {
                                for (int operation = 0; operation < kEdgeOperations; ++operation)
                                {
                                    edgeOperation();
                                }
                            });
                        for (int operation = 0; operation < kCallerOperations; ++operation)
                        {
                            callerOperation(callerRandom, caller);
                        }
                        writerThread.join();
                        edgeThread.join();
                    });
                EXPECT_EQ(errors, "") << "no operation reported an error";
                checkQuietPoint(caller, writer);
            });
        done += kCallerOperations + kWriterOperations + kEdgeOperations;
        mBoard.advance(std::uniform_int_distribution<std::int64_t>(0, kMaxIdleUs)(idleRandom));
    }
    stdoutOf([&] { b.stop(); });
    EXPECT_GT(mTriggeredFrames, 0U) << "no edge met a triggered capture";
    handlers.clear();
    mCommands.reset();
    b.setStatusReporter(&mStatus);
    std::cout << "soak: " << done << " operations, " << mEdges << " trigger edges, " << mTriggeredFrames
              << " triggered frame sequences, " << static_cast<double>(mBoard.nowUs() - start) / 3.6e9
              << " virtual hours, seed " << seed << '\n';
}

INSTANTIATE_TEST_SUITE_P(Intervals, tcSoakTest, testing::Values(teIntervals::eeAny, teIntervals::eeBelowTwoReadouts),
                         [](const testing::TestParamInfo<teIntervals>& aInfo)
                         { return aInfo.param == teIntervals::eeAny ? "AnyInterval" : "IntervalsBelowTwoReadouts"; });

}  // namespace
