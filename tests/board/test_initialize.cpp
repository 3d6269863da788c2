// tc120MXSSensorBoard::initialize on the emulated board: start values, configuration file, failures and reports.
#include "tests/board/sensor_board_fixture.h"

#include "emulator/vcd_writer.h"
#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/platform/gatecores_map.h"
#include "tests/support/vcd_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace RozEdarur;
using namespace board_map;
namespace pwm = gatecores_map::pwm;
namespace pixel_shift = gatecores_map::pixel_shift;
namespace bad_pixel = gatecores_map::bad_pixel;
using namespace frame_ctrl_map;

// What a board that came up without a configuration file holds: 106713 µs rounded down to the 500-cycle
// horizontal-period value, exposure 80000 µs.
constexpr std::uint32_t kDefaultInterval = 106500;
constexpr std::uint32_t kDefaultExposure = 80000;
// The frame pulse: 1 µs.
constexpr std::uint32_t kPulseCycles = pwm::kCyclesPerUs;
// The bad-pixel core's region size for the full array.
constexpr std::uint32_t kFullArrayRegionSize = bad_pixel::regionWord(sensor_map::kArrayRows, sensor_map::kArrayColumns);

class tcInitializeTest : public tcSensorBoardTest
{
protected:
    std::uint32_t fpga(std::uint64_t aAddress) { return mBoard.fpga().read32(aAddress); }
    void configure(const std::string& aSettings) { writeFile("120mxs_config.ini", "[Settings]\n" + aSettings); }
};

TEST_F(tcInitializeTest, WithoutConfigurationTheBoardComesUpOnTheDefaults)
{
    std::remove("120mxs_config.ini");
    std::string output;
    ASSERT_EQ(initialize(&output), 0);

    EXPECT_EQ(frameCtrlRegister(kLaneInversion), 0x0200443AU);
    EXPECT_EQ(board().getROI(), kFullArray);
    EXPECT_EQ(static_cast<std::uint32_t>(board().getFrameInterval()), kDefaultInterval);
    int exposure = 0;
    EXPECT_EQ(stdoutOf([&] { exposure = board().getExposure(); }), exposureLine(80000));
    EXPECT_EQ(static_cast<std::uint32_t>(exposure), kDefaultExposure);
    EXPECT_EQ(board().getVerticalBin(), 1);
    EXPECT_FALSE(board().isCapturing());

    // The register-file words of the start values.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> words = {
        {kIntervalWord, kDefaultInterval},
        {kExposureWord, kDefaultExposure},
        {kPublishedConstantWord, 0x01080001},
        {kGainWord, 15},
        {kBiasValueWord, 400},
        {kBiasEnableWord, 1},
        {kMinFrameIntervalWord, static_cast<std::uint32_t>(board().getMinFrameIntervalMicroS())},
    };
    for (const auto& word : words)
    {
        EXPECT_EQ(registerWord(word.first), word.second) << std::hex << word.first;
    }
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), kStartBias);
    // The PWM core paces frames at the interval with a 1 µs inverted pulse, and is left stopped.
    EXPECT_EQ(fpga(pwm::kBase + pwm::kPeriod), kDefaultInterval * pwm::kCyclesPerUs);
    EXPECT_EQ(fpga(pwm::kBase + pwm::kDuty), kPulseCycles);
    EXPECT_EQ(fpga(pwm::kBase + pwm::kControl) & (pwm::kEnable | pwm::kInvertPulse), pwm::kInvertPulse);
    // Pixel depth mode 0: a shift left by one; bad-pixel map loaded, monochrome, on the configured region.
    EXPECT_EQ(fpga(pixel_shift::kBase + pixel_shift::kShift), 1U);
    EXPECT_EQ(fpga(bad_pixel::kCore + bad_pixel::kControl) & (bad_pixel::kReplace | bad_pixel::kColor),
              bad_pixel::kReplace);
    EXPECT_EQ(fpga(bad_pixel::kRegion + bad_pixel::kSize), kFullArrayRegionSize);

    EXPECT_NE(output.find("Locked 1"), std::string::npos) << "the link came up";
    EXPECT_NE(output.find("FPGA register dump\n"), std::string::npos);
    EXPECT_NE(output.find("Bias Subtract:\t" + hexText(kStartBias) + "\n"), std::string::npos)
        << "the dump comes after the bias";
}

TEST_F(tcInitializeTest, ReportsTheStepsInOrder)
{
    ASSERT_EQ(initialize(), 0);
    const std::vector<std::string> progress = reportsAt(tcStatusReporter::eeProgress);
    ASSERT_GE(progress.size(), 4U);
    EXPECT_EQ(progress[0], "Initializing FPGA...");
    EXPECT_EQ(progress[1], "FPGA Initialization done");
    EXPECT_EQ(progress[2], "Powering up sensor...");
    EXPECT_EQ(progress[3], "setFrameInterval: 106500 uS") << "the configured interval follows the power-up";
    EXPECT_EQ(progress.back(), "setBPP: 0");
    EXPECT_TRUE(reportsAt(tcStatusReporter::eeError).empty());
}

// The bring-up as a waveform viewer sees it: the trace read back has every stage in the order the parts need.
TEST_F(tcInitializeTest, BringUpTraceReadsBackWithEveryStageInOrder)
{
    const std::string path = mDirectory + "/bringup.vcd";
    mBoard.locked([&] { mBoard.timeline().setSink(std::make_unique<emu::tcVcdWriter>(path, mBoard.timeline())); });
    ASSERT_EQ(initialize(), 0);
    mBoard.locked([&] { mBoard.timeline().flush(); });
    const tsVcd vcd = readVcd(path);
    const long long ms = 1000000;  // ns
    EXPECT_EQ(vcd.first("XRESET", 1), 300 * ms) << "held in reset 300 ms";
    // Changes within one microsecond are 1 ns apart: the clock comes in the microsecond of the last conversion.
    EXPECT_EQ(vcd.first("MCLK_ENABLE", 1) / 1000, 315000) << "clock after the release and the supply check";
    const long long firstFrame = vcd.first("SPI_REGISTER", 0x3A);
    EXPECT_GE(firstFrame, 315 * ms + 10000) << "register script once the clock ran 10 us";
    const long long locked = vcd.first("PLL_LOCKED", 1);
    const long long lanes = vcd.first("DPA_LOCK", kAllLanes);
    const long long aligned = vcd.first("ALIGNED", 1);
    EXPECT_GT(locked, firstFrame);
    EXPECT_GT(lanes, locked);
    EXPECT_GT(aligned, lanes);
}

// Brought up twice, the board resets the sensor on its own before each register script: XRESET low for at least
// the 300 ms a reset needs with MCLK_ENABLE low all that time, then released at least 10 ms before the script's
// first register frame.
TEST_F(tcInitializeTest, EachBringUpResetsTheSensorBeforeItsRegisterScript)
{
    ASSERT_EQ(initialize(), 0);
    ASSERT_EQ(initialize(), 0);
    using tvHistory = std::vector<std::pair<std::int64_t, std::uint64_t>>;
    const tvHistory reset = mBoard.timeline().history("XRESET");
    const tvHistory clock = mBoard.timeline().history("MCLK_ENABLE");
    const tvHistory frames = mBoard.timeline().history("SPI_REGISTER");
    // Both lines idle low from power-on: a line's level after every change up to and including aTimeUs.
    const auto levelAt = [](const tvHistory& aChanges, std::int64_t aTimeUs)
    {
        std::uint64_t level = 0;
        for (const auto& change : aChanges)
        {
            level = change.first <= aTimeUs ? change.second : level;
        }
        return level;
    };
    const auto changesWithin = [](const tvHistory& aChanges, std::int64_t aFromUs, std::int64_t aToUs)
    {
        return std::count_if(aChanges.begin(), aChanges.end(),
                             [&](const auto& aChange) { return aChange.first > aFromUs && aChange.first < aToUs; });
    };
    std::int64_t heldSince = 0;
    int scripts = 0;
    for (const auto& change : reset)
    {
        if (change.second == 0)
        {
            heldSince = change.first;
            continue;
        }
        const std::int64_t released = change.first;
        SCOPED_TRACE("release at " + std::to_string(released) + " us");
        EXPECT_GE(released - heldSince, emu::tcSpiSensorModel::kMinResetUs);
        EXPECT_EQ(levelAt(clock, heldSince), 0U) << "the clock stops before the reset begins";
        EXPECT_EQ(changesWithin(clock, heldSince, released), 0) << "and stays off until the release";
        const auto script =
            std::find_if(frames.begin(), frames.end(), [&](const auto& aFrame) { return aFrame.first > released; });
        ASSERT_NE(script, frames.end());
        EXPECT_GE(script->first - released, emu::tcSpiSensorModel::kReleaseToFrameUs);
        ++scripts;
    }
    EXPECT_EQ(scripts, 2) << "one reset before each of the two register scripts";
}

TEST_F(tcInitializeTest, ConfiguredValuesAreApplied)
{
    // A board whose lanes are wired so that this mask undoes their inversions.
    mBoard.frameController().setWiring(0x0FFF0000);
    configure("LaneInvertMask = 0x0FFF0000\nRoiX = 64\nRoiY = 100\nRoiWidth = 1024\nRoiHeight = 400\n"
              "FrameInterval = 300000\nExposureTime = 20000\nVerticalBin = 3\n");
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(frameCtrlRegister(kLaneInversion), 0x0FFF0000U);
    EXPECT_EQ(board().getROI(), ROI(100, 64, 1024, 400));
    EXPECT_EQ(frameCtrlRegister(kResolution), halves(400, 1024));
    EXPECT_EQ(fpga(bad_pixel::kRegion + bad_pixel::kOrigin), bad_pixel::regionWord(100, 64));
    // The configured interval is requested first, then the exposure, which shortens the interval to fit it.
    const std::vector<std::string> progress = reportsAt(tcStatusReporter::eeProgress);
    const auto requested = std::find(progress.begin(), progress.end(), "setFrameInterval: 300000 uS");
    ASSERT_NE(requested, progress.end());
    EXPECT_EQ(*std::next(requested), "setExposure 20000 uS");
    // With a 400-row window the sensor starts the exposure no later than 4 lines before the window's end, so the
    // effective exposure is what the sensor made of it, never past the interval.
    int exposure = 0;
    stdoutOf([&] { exposure = board().getExposure(); });
    EXPECT_LT(board().getFrameInterval(), 300000);
    EXPECT_GE(board().getFrameInterval(), board().getMinFrameIntervalMicroS());
    EXPECT_LE(exposure, board().getFrameInterval());
    EXPECT_EQ(registerWord(kIntervalWord), static_cast<std::uint32_t>(board().getFrameInterval()));
    EXPECT_EQ(registerWord(kExposureWord), static_cast<std::uint32_t>(exposure));
    // "VerticalBin" goes to setVerticalBin, which this board refuses: nothing changes.
    EXPECT_EQ(board().getVerticalBin(), 1);
    stdoutOf([] { writeWord(kVerticalBinningWord, 1); });
    EXPECT_EQ(board().getROI(), ROI(100, 64, 1024, 400)) << "binning factor still 1: the region is not rescaled";
}

// An invalid region keeps the full array on the board, but the bad-pixel core is still given the file's values.
TEST_F(tcInitializeTest, InvalidConfiguredRegionKeepsTheFullArray)
{
    configure("RoiX = 4\nRoiY = 8\nRoiWidth = 640\nRoiHeight = 480\n");
    std::string output;
    ASSERT_EQ(initialize(&output), 0);
    EXPECT_NE(output.find("SetROI eeArgumentOutOfRange\n"), std::string::npos);
    EXPECT_EQ(board().getROI(), kFullArray);
    EXPECT_EQ(frameCtrlRegister(kResolution), 0U) << "a refused region programs nothing";
    EXPECT_EQ(fpga(bad_pixel::kRegion + bad_pixel::kOrigin), bad_pixel::regionWord(8, 4));
    EXPECT_EQ(fpga(bad_pixel::kRegion + bad_pixel::kSize), bad_pixel::regionWord(480, 640));
}

// An FPGA core that is not ready stops initialize() before the sensor is touched; the result is the core mask.
TEST_F(tcInitializeTest, MissingPwmCoreStopsBeforeThePowerUp)
{
    mBoard.failCall(emu::teCall::eeOpen, "/dev/uio1", ENOENT);
    stderrOf([this] { board(); });
    EXPECT_EQ(initialize(), kPwmMissing);
    EXPECT_EQ(reportsAt(tcStatusReporter::eeProgress), std::vector<std::string>{"Initializing FPGA..."});
    EXPECT_EQ(reportsAt(tcStatusReporter::eeError), std::vector<std::string>{"FPGA Initialization error!"});
    EXPECT_EQ(mBoard.gpio().level("XRESET"), 0);
    EXPECT_TRUE(mBoard.sensor().transfers().empty());
    // The observer is registered all the same.
    bool handled = false;
    const std::string output = stdoutOf([&] { handled = writeWord(kGainWord, 99); });
    EXPECT_TRUE(handled);
    EXPECT_NE(output.find(notificationLine(kGainWord)), std::string::npos);
}

// A PWM core that refuses the start period: its text is reported as an error and initialization goes on without
// the duty time, which would have followed it. The core never paces frames then, so the sensor streams nothing and
// the link's lanes cannot lock: initialize answers the link's failure, after the steps that follow it.
TEST_F(tcInitializeTest, PwmCoreRefusingTheStartPeriodIsReportedAndInitializationGoesOn)
{
    mBoard.fpga().write32(pwm::kBase + pwm::kDuty, 0xFFFFFFFF);
    std::string output;
    EXPECT_EQ(initialize(&output), kLanesNotLocked);
    const std::vector<std::string> errors = reportsAt(tcStatusReporter::eeError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "tcPwm: period of 106713 us is not longer than the pulse (4294967295 cycles)");
    EXPECT_EQ(fpga(pwm::kBase + pwm::kDuty), 0xFFFFFFFFU) << "the duty time was skipped";
    const std::vector<std::string> progress = reportsAt(tcStatusReporter::eeProgress);
    EXPECT_NE(std::find(progress.begin(), progress.end(), "FPGA Initialization done"), progress.end());
    EXPECT_NE(output.find("Bias Subtract:\t" + hexText(kStartBias)), std::string::npos)
        << "through to the register dump";
}

// Values a setting's type cannot hold count as invalid on every machine (on amd64 long would hold them and the
// cast cut them down): the defaults stay.
TEST_F(tcInitializeTest, OutOfRangeSettingsAreInvalidAndKeepTheDefaults)
{
    configure("LaneInvertMask = 0x1000000FF\nFrameInterval = 4294967304\nExposureTime = -4294967296\n"
              "RoiWidth = 4294968320\n");
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(frameCtrlRegister(kLaneInversion), 0x0200443AU);
    EXPECT_EQ(static_cast<std::uint32_t>(board().getFrameInterval()), kDefaultInterval);
    EXPECT_EQ(board().getROI(), kFullArray);
    EXPECT_EQ(fpga(bad_pixel::kRegion + bad_pixel::kSize), kFullArrayRegionSize)
        << "the map's region is the default too";
}

// Board files that are no regular files are not read: a FIFO that nobody writes would hang the start-up, a
// character device would never end. The defaults hold as for a missing file.
TEST_F(tcInitializeTest, ConfigurationThatIsNoRegularFileIsNotReadAndTheDefaultsHold)
{
    std::remove("120mxs_config.ini");
    ASSERT_EQ(mkfifo("120mxs_config.ini", 0600), 0);
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(board().getFrameInterval()), kDefaultInterval);

    std::remove("120mxs_config.ini");
    ASSERT_EQ(symlink("/dev/zero", "120mxs_config.ini"), 0);
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(board().getFrameInterval()), kDefaultInterval);
}

// A configuration beyond 64 KiB is no configuration file either: it is not read at all.
TEST_F(tcInitializeTest, ConfigurationLargerThanItsLimitIsNotRead)
{
    const std::string settings = "FrameInterval = 200000\nExposureTime = 150000\n";
    const std::string atLimit = settings + std::string(64 * 1024 - 11 - settings.size() - 1, ';') + "\n";
    configure(atLimit);
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(board().getFrameInterval(), 200000) << "a file of exactly 64 KiB is read";
    configure(atLimit + "\n");
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(board().getFrameInterval()), kDefaultInterval);
}

TEST_F(tcInitializeTest, SensorThatDoesNotPowerUpStopsThere)
{
    mBoard.adc().setInput(1, 2.2F);  // 3V8_DIV2 above its limit
    std::string output;
    const int result = initialize(&output);
    EXPECT_EQ(result, sensor_map::kSupplyCheckFailed);
    EXPECT_EQ(reportsAt(tcStatusReporter::eeError), std::vector<std::string>{"Sensor powerup error!"});
    EXPECT_EQ(output.find("SensorInitRegisters"), std::string::npos) << "no register script";
    EXPECT_EQ(output.find("SetROI"), std::string::npos);
    EXPECT_NE(frameCtrlRegister(kBiasSubtract), kStartBias);
}

TEST_F(tcInitializeTest, SpiDeviceThatCannotOpenPropagatesFromThePowerUp)
{
    mBoard.failCall(emu::teCall::eeOpen, "/dev/spidev0.0", ENOENT);
    board();
    std::string message;
    stderrOf(
        [&]
        {
            stdoutOf(
                [&]
                {
                    try
                    {
                        board().initialize();
                    }
                    catch (const std::runtime_error& error)
                    {
                        message = error.what();
                    }
                });
        });
    EXPECT_EQ(message, "Failed to open spidev");
}

// Each stage that stops the bring-up answers its own number: the sensor's and the link's failures share no value
// by accident (1 is the refused SPI settings only), and both ways a link fails to lock or align answer -1.
struct tsFailedStageCase
{
    const char* name;
    std::function<void(emu::tcEmulatedBoard&)> beforeConstruction;
    std::function<void(emu::tcEmulatedBoard&)> afterConstruction;
    int result;
    const char* error;  // the one error-level report, if any
};

class tcFailedStageTest : public tcInitializeTest, public ::testing::WithParamInterface<tsFailedStageCase>
{
};

TEST_P(tcFailedStageTest, AnswersItsNumber)
{
    const tsFailedStageCase& c = GetParam();
    c.beforeConstruction(mBoard);
    stderrOf([this] { board(); });
    c.afterConstruction(mBoard);
    int result = 0;
    stderrOf([&] { result = initialize(); });
    EXPECT_EQ(result, c.result);
    const std::vector<std::string> errors = reportsAt(tcStatusReporter::eeError);
    EXPECT_EQ(errors, c.error == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.error});
}

void noFault(emu::tcEmulatedBoard& /*aBoard*/) {}

INSTANTIATE_TEST_SUITE_P(
    Stages, tcFailedStageTest,
    ::testing::Values(
        // The first fails a settings read (which keeps the old value), the second the settings write.
        tsFailedStageCase{"SpiSettingsRefused", noFault,
                          [](emu::tcEmulatedBoard& aBoard)
                          {
                              aBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EINVAL);
                              aBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EINVAL);
                          },
                          sensor_map::kSpiSettingsRefused, "Sensor powerup error!"},
        tsFailedStageCase{"SupplyOutOfLimits", noFault, [](emu::tcEmulatedBoard& aBoard)
                          { aBoard.adc().setInput(1, 2.2F); }, sensor_map::kSupplyCheckFailed, "Sensor powerup error!"},
        tsFailedStageCase{"ConverterUnreadable", [](emu::tcEmulatedBoard& aBoard) { aBoard.claimI2cAddress(0x49); },
                          noFault, sensor_map::kSupplyCheckFailed, "Sensor powerup error!"},
        tsFailedStageCase{"PllNeverLocks", noFault, [](emu::tcEmulatedBoard& aBoard)
                          { aBoard.frameController().setPllLockTime(emu::tcFrameControllerModel::kNever); },
                          kPllNotLocked, nullptr},
        tsFailedStageCase{"DpaLaneStuck", noFault, [](emu::tcEmulatedBoard& aBoard)
                          { aBoard.frameController().setStuckLanes(0x1); }, kLanesNotLocked, nullptr}),
    [](const ::testing::TestParamInfo<tsFailedStageCase>& aInfo) { return aInfo.param.name; });

// A link that does not align: no bad-pixel map, but pixel depth, gain and bias are still set and dumped.
TEST_F(tcInitializeTest, LinkThatDoesNotAlignLeavesTheMapOutButSetsTheRest)
{
    mBoard.frameController().setAlignTime(emu::tcFrameControllerModel::kNever);
    std::string output;
    const int result = initialize(&output);
    EXPECT_EQ(result, kWordsNotAligned);
    EXPECT_EQ(fpga(bad_pixel::kCore + bad_pixel::kControl) & bad_pixel::kReplace, 0U) << "bad_pixel_map.txt not loaded";
    EXPECT_EQ(registerWord(kGainWord), 15U);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), kStartBias);
    EXPECT_EQ(fpga(pixel_shift::kBase + pixel_shift::kShift), 1U);
    EXPECT_NE(output.find("FPGA register dump\n"), std::string::npos);
    EXPECT_EQ(fpga(pwm::kBase + pwm::kControl) & pwm::kEnable, 0U) << "the frame pulse is stopped again";
}

// Each initialize() registers the observer again: a second one makes every register-file write reach it twice.
TEST_F(tcInitializeTest, ObserverIsRegisteredOnEveryInitialize)
{
    const std::string line = notificationLine(kUnusedWord);
    auto notifications = [&]
    {
        bool handled = true;
        const std::string output = stdoutOf([&] { handled = writeWord(kUnusedWord, 1); });
        EXPECT_FALSE(handled);
        std::size_t count = 0;
        for (std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        {
            ++count;
        }
        return count;
    };
    board();
    EXPECT_EQ(notifications(), 0U) << "not registered before initialize()";
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(notifications(), 1U);
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(notifications(), 2U);
    mSensorBoard.reset();
    EXPECT_EQ(notifications(), 0U) << "the destroyed board's observer left the register file";
}

}  // namespace
