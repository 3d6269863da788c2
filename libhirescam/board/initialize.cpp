// tc120MXSSensorBoard::initialize: brings the constructed board to ready for capture.
#include "board/register_file_words.h"
#include "board/sensor_board_120mxs.h"
#include "framekit/board_lock_guard.h"

#include "boardio/ini_reader.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace RozEdarur
{

namespace
{

constexpr const char* kConfigFile = "120mxs_config.ini";
constexpr const char* kSettings = "Settings";

// Start values when the configuration file does not give them.
constexpr std::uint32_t kDefaultLaneInvertMask = 0x0200443A;
constexpr int kDefaultFrameIntervalMicroS = 106713;
constexpr int kDefaultExposureMicroS = 80000;
constexpr int kDefaultVerticalBin = 1;

// The frame pulse before the sensor's own timing is known: the default frame interval, a 1 µs pulse.
constexpr std::chrono::microseconds kStartPwmPeriod{kDefaultFrameIntervalMicroS};
constexpr std::chrono::microseconds kPwmDuty{1};

constexpr const char* kBadPixelMapFile = "bad_pixel_map.txt";
constexpr tc120MXS::teGain kStartGain = tc120MXS::eeGain15;
// Bias subtraction enabled, at 400 (0x80000190).
constexpr std::uint32_t kStartBiasSubtract = kBiasSubtractEnable | 400U;

// A value the setting's type cannot hold is invalid, like one that is no number: the default holds, whatever the
// width of long on the machine.
int setting(const INIReader& aReader, const char* apKey, int aDefault)
{
    // 64-bit, so that the comparisons mean something where long is as narrow as int.
    const std::int64_t value = aReader.GetInteger(kSettings, apKey, aDefault);
    return value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max() ? aDefault
                                                                                              : static_cast<int>(value);
}

std::uint32_t unsignedSetting(const INIReader& aReader, const char* apKey, std::uint32_t aDefault)
{
    const std::uint64_t value = aReader.GetUnsignedInteger(kSettings, apKey, aDefault);
    return value > std::numeric_limits<std::uint32_t>::max() ? aDefault : static_cast<std::uint32_t>(value);
}

// initialize()'s result for the step that stopped it. The FPGA's: the bits of the cores not ready, or the link
// training's -1 (PLL not locked, words not aligned) or -2 (DPA not locked).
int initializeResult(const tsFpgaResult& aResult)
{
    switch (aResult.stage)
    {
    case tsFpgaResult::eeDone:
        return 0;
    case tsFpgaResult::eeCoresMissing:
        return static_cast<int>(aResult.detail);
    case tsFpgaResult::eePllNotLocked:
    case tsFpgaResult::eeWordsNotAligned:
        return -1;
    case tsFpgaResult::eeDpaNotLocked:
        return -2;
    }
    return -1;
}

// The sensor's power-up: 1 when the SPI device refused its settings, -4 when the supplies did not pass.
int initializeResult(const tsSensorResult& aResult)
{
    switch (aResult.stage)
    {
    case tsSensorResult::eeDone:
        return 0;
    case tsSensorResult::eeSpiSettingsRefused:
        return 1;
    case tsSensorResult::eeSupplyOutOfLimits:
    case tsSensorResult::eeConverterUnreadable:
    // Stages of other operations than the power-up; had one come, the sensor would not be powered up either.
    case tsSensorResult::eeRefused:
    case tsSensorResult::eeNotSent:
    case tsSensorResult::eeNeverWritten:
        break;
    }
    return -4;
}

}  // namespace

int tc120MXSSensorBoard::initialize()
{
    boardRegisterFile().registerObserver(&mRegFileObs);
    const INIReader config(kConfigFile, mSeam.directory);
    if (const tsFpgaResult cores = initializeFpga(config); !cores.isDone())
    {
        return initializeResult(cores);
    }
    if (const tsSensorResult power = powerUpSensor(); !power.isDone())
    {
        return initializeResult(power);
    }
    const ROI configured = applyConfiguredMode(config);
    const tsFpgaResult link = trainLink();
    if (link.isDone())
    {
        loadBadPixelMap(configured);
    }
    publishStartValues();
    frameCtrl().dumpRegisters();
    return initializeResult(link);
}

tsFpgaResult tc120MXSSensorBoard::initializeFpga(const INIReader& aConfig)
{
    updateStatus(tcStatusReporter::eeProgress, "Initializing FPGA...");
    const tsFpgaResult cores = mFpga.initialize();
    if (!cores.isDone())
    {
        updateStatus(tcStatusReporter::eeError, "FPGA Initialization error!");
        return cores;
    }
    frameCtrl().setLaneInversion(unsignedSetting(aConfig, "LaneInvertMask", kDefaultLaneInvertMask));
    setStartFramePulse();
    updateStatus(tcStatusReporter::eeProgress, "FPGA Initialization done");
    return cores;
}

void tc120MXSSensorBoard::setStartFramePulse()
{
    tcPwm& pwm = mFpga.pwm();
    try
    {
        pwm.setInvertPulse(false);
        pwm.setPeriodTime(kStartPwmPeriod);
        pwm.setDutyTime(kPwmDuty);
    }
    catch (const std::runtime_error& error)
    {
        updateStatusFMT(tcStatusReporter::eeError, "%s", error.what());
    }
}

tsSensorResult tc120MXSSensorBoard::powerUpSensor()
{
    updateStatus(tcStatusReporter::eeProgress, "Powering up sensor...");
    // In this order: port, reset and supplies (powerUp); the frame pulse inverted; the master clock and the register
    // script (SensorInitRegisters); the clock the sensor's timing is reckoned in.
    const tsSensorResult power = mSensor.powerUp();
    if (!power.isDone())
    {
        updateStatus(tcStatusReporter::eeError, "Sensor powerup error!");
        return power;
    }
    mFpga.pwm().setInvertPulse(true);
    mSensor.SensorInitRegisters();
    mSensor.setMClockMhz(mFpga.getClockMhz());
    return power;
}

ROI tc120MXSSensorBoard::applyConfiguredMode(const INIReader& aConfig)
{
    const int roiX = setting(aConfig, "RoiX", kFullArrayRoi.x);
    const int roiY = setting(aConfig, "RoiY", kFullArrayRoi.y);
    const int roiWidth = setting(aConfig, "RoiWidth", kFullArrayRoi.width);
    const int roiHeight = setting(aConfig, "RoiHeight", kFullArrayRoi.height);
    const ROI configured(roiY, roiX, roiWidth, roiHeight);

    setFrameInterval(setting(aConfig, "FrameInterval", kDefaultFrameIntervalMicroS));
    setExposure(setting(aConfig, "ExposureTime", kDefaultExposureMicroS));
    setNumberOfROI(1);
    // An invalid region is reported by setROI and leaves the full array in place.
    setROI(configured);
    setVerticalBin(setting(aConfig, "VerticalBin", kDefaultVerticalBin));
    return configured;
}

tsFpgaResult tc120MXSSensorBoard::trainLink()
{
    // The link trains on the sensor's frames, which need the frame pulse running.
    tcPwm& pwm = mFpga.pwm();
    pwm.enableCore(true);
    const tsFpgaResult link = frameCtrl().enableCore(true);
    pwm.enableCore(false);
    return link;
}

void tc120MXSSensorBoard::loadBadPixelMap(const ROI& aConfigured)
{
    tcBadPixelReplacement& badPixels = mFpga.badPixelReplacement();
    badPixels.setData(kBadPixelMapFile);
    // The configured region even when setROI refused it: the map follows the file.
    badPixels.setRoi(aConfigured);
    badPixels.setColor(false);
}

void tc120MXSSensorBoard::publishStartValues()
{
    tcRegisterFile& registerFile = boardRegisterFile();
    setBPP(eeBPP16);
    registerFile.update_word(words::kFormat, words::kFormatValue);
    mSensor.setGain(kStartGain);
    registerFile.update_word(words::kGain, kStartGain);
    {
        // Register-file writes reach the board from here on, also on other threads.
        const tcBoardLockGuard lock(mBoardMutex);
        mSavedBiasSubtract = kStartBiasSubtract;
        frameCtrl().setBiasSubtract(mSavedBiasSubtract);
    }
    registerFile.update_word(words::kBiasValue, mSavedBiasSubtract & ~kBiasSubtractEnable);
    registerFile.update_word(words::kBiasEnable, mSavedBiasSubtract >> 31);
}

}  // namespace RozEdarur
