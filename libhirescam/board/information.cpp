// tc120MXSSensorBoard information and diagnostics: camera info, version, pixel depth, test patterns, peek and poke.
#include "board/sensor_board_120mxs.h"
#include "build_stamp.h"
#include "framekit/board_lock_guard.h"
#include "sys/board_file.h"

#include <cstring>

namespace RozEdarur
{

namespace
{

constexpr const char* kModelName = "120MXS";
constexpr const char* kMakerName = "Canon";
// The columns and rows of the array that carry image data.
constexpr std::uint32_t kEffectiveWidth = 13272;
constexpr std::uint32_t kEffectiveHeight = 9176;

constexpr const char* kVersionFiles[] = {
    "version/cam_part.txt",      "version/serial.txt",           "version/sensor_part.txt",
    "version/sensor_serial.txt", "version/sensor_board_rev.txt", "version/soc_io_board_rev.txt",
    "version/io_board_rev.txt",  "version/kernel_version.txt",
};
constexpr const char* kUnknownVersion = "???";
// Only a version file's first line is read, up to this many bytes.
constexpr std::size_t kVersionLineLimit = 4096;

// The board has no temperature reading of its own.
constexpr const char* kNoTemperature = "-275";

// Sensor registers are 16-bit addresses.
constexpr int kRegisterLimit = 0x10000;

struct tsPixelDepth
{
    teBPPMode mode;
    tcPixelShift::teShiftDirection direction;
    unsigned char shift;
    int bytesPerPixel;
};
constexpr tsPixelDepth kPixelDepths[] = {
    {eeBPP16, tcPixelShift::eeShiftLeft, 1, 2},
    {eeBPP8, tcPixelShift::eeShiftRight, 3, 1},
    {eeBPP24, tcPixelShift::eeShiftRight, 3, 3},
};

// The first line of a version file, or "???" when the file cannot be opened or read.
std::string versionLine(const std::string& aPath)
{
    const platform::tsBoardFile line = platform::readBoardFileLine(aPath, kVersionLineLimit);
    // A file without a line end gives its whole text; an empty file gives an empty line.
    return line.status == platform::tsBoardFile::eeRead ? line.text : kUnknownVersion;
}

}  // namespace

int tc120MXSSensorBoard::GetCameraInfo(tsCameraInfo* apInfo)
{
    if (apInfo == nullptr)
    {
        return eeArgumentOutOfRange;
    }
    std::memset(apInfo, 0, sizeof *apInfo);
    std::strncpy(apInfo->modelName, kModelName, sizeof apInfo->modelName - 1);
    std::strncpy(apInfo->makerName, kMakerName, sizeof apInfo->makerName - 1);
    apInfo->sensorRegion = kFullArrayRoi;
    apInfo->colorFilter = 0;
    apInfo->effectiveWidth = kEffectiveWidth;
    apInfo->effectiveHeight = kEffectiveHeight;
    return eeSuccess;
}

std::string tc120MXSSensorBoard::getVersion()
{
    const tcBoardLockGuard lock(mBoardMutex);
    std::string version;
    for (const char* path : kVersionFiles)
    {
        version += '"' + versionLine(mSeam.pathOf(path)) + "\" ";
    }
    // The plug-in's own build date and time.
    version += "\"SW:" HIRESCAM_BUILD_STAMP "\" ";
    version += "SYSID:" + mFpga.getSysId();
    return version;
}

std::string tc120MXSSensorBoard::getTemperature(int /*aSensorIndex*/) { return kNoTemperature; }

int tc120MXSSensorBoard::getClockSetting(int& aSetting)
{
    aSetting = static_cast<int>(mFpga.getClockMhz());
    return eeSuccess;
}

bool tc120MXSSensorBoard::resetFpga() { return !coresUnmapped() && mFpga.resetPipeline(true); }

int tc120MXSSensorBoard::setBPP(teBPPMode aMode)
{
    updateStatusFMT(tcStatusReporter::eeProgress, "%s: %u", "setBPP", static_cast<unsigned>(aMode));
    if (coresUnmapped())
    {
        return eeModeNotAccepted;
    }
    for (const tsPixelDepth& depth : kPixelDepths)
    {
        if (depth.mode == aMode)
        {
            mFpga.pixelShift().setShift(depth.direction, depth.shift);
            mStreamer.setBytesPerPixel(depth.bytesPerPixel);
            return eeSuccess;
        }
    }
    return eeModeNotAccepted;
}

int tc120MXSSensorBoard::setColor(bool aColor)
{
    updateStatusFMT("setColor: %d", aColor ? 1 : 0);
    if (coresUnmapped())
    {
        return eeModeNotAccepted;
    }
    mFpga.badPixelReplacement().setColor(aColor);
    return eeSuccess;
}

void tc120MXSSensorBoard::changeBiasSubtract(std::uint32_t aField, std::uint32_t aValue)
{
    // Locked like setTestPattern, so a pattern cannot start or end between the read and the write.
    const tcBoardLockGuard lock(mBoardMutex);
    if (coresUnmapped())
    {
        return;
    }
    // While a pattern shows, the word the pattern's end restores takes the change.
    if (mTestPattern.load() != eeTestPatternOff)
    {
        mSavedBiasSubtract = (mSavedBiasSubtract & ~aField) | aValue;
        return;
    }
    frameCtrl().setBiasSubtract((frameCtrl().readBiasSubtract() & ~aField) | aValue);
}

int tc120MXSSensorBoard::setTestPattern(teTestPattern aPattern)
{
    // Register-file bias changes may come from another thread meanwhile.
    const tcBoardLockGuard lock(mBoardMutex);
    // Every pattern, even one refused, starts by reading the bias word.
    if (coresUnmapped())
    {
        return eeModeNotAccepted;
    }
    // Bias subtraction is off while a pattern shows; the word to restore is the one in force before the pattern,
    // also when that was 0 (subtraction turned off through the register file), which a pattern must not turn on.
    const std::uint32_t bias = frameCtrl().readBiasSubtract();
    if (bias != 0 || mTestPattern.load() == eeTestPatternOff)
    {
        mSavedBiasSubtract = bias;
    }
    tc120MXS::teTestPattern sensorPattern;
    switch (aPattern)
    {
    case eeTestPatternOff:
    {
        if (mTestPattern.load() != eeTestPatternOff && mSavedBiasSubtract != 0)
        {
            frameCtrl().setBiasSubtract(mSavedBiasSubtract);
        }
        const int code = sensorCode(mSensor.setTestPattern(tc120MXS::eeTestPatternOff));
        mTestPattern = eeTestPatternOff;
        return code;
    }
    case eeTestPatternRamp:
    case eeTestPatternHorizontalRamp:
        sensorPattern = tc120MXS::eeTestPattern3;
        break;
    case eeTestPatternVerticalRamp:
        sensorPattern = tc120MXS::eeTestPattern4;
        break;
    default:
        return eeArgumentOutOfRange;
    }
    const int code = sensorCode(mSensor.setTestPattern(sensorPattern));
    mTestPattern = aPattern;
    frameCtrl().setBiasSubtract(0);
    return code;
}

teTestPattern tc120MXSSensorBoard::getTestPattern() { return mTestPattern; }

int tc120MXSSensorBoard::peek(int aRegister, int* apValue)
{
    if (apValue == nullptr)
    {
        return eeArgumentOutOfRange;
    }
    if (aRegister >= kRegisterLimit)
    {
        updateStatusFMT(tcStatusReporter::eeProgress, "Peek: Register 0x%03X too large",
                        static_cast<unsigned>(aRegister));
        return eeArgumentOutOfRange;
    }
    std::uint32_t value = 0;
    if (!mSensor.readShadowRegister(static_cast<std::uint16_t>(aRegister), value).isDone())
    {
        updateStatusFMT(tcStatusReporter::eeProgress, "Peek: Register 0x%03X not found",
                        static_cast<unsigned>(aRegister));
        updateStatusFMT(tcStatusReporter::eeProgress, "Peek: Register 0x%03X: Value: 0x%04X",
                        static_cast<unsigned>(aRegister), static_cast<unsigned>(*apValue));
        return eeArgumentOutOfRange;
    }
    *apValue = static_cast<int>(value);
    updateStatusFMT(tcStatusReporter::eeProgress, "Peek: Register 0x%03X: Value: 0x%04X",
                    static_cast<unsigned>(aRegister), static_cast<unsigned>(value));
    return eeSuccess;
}

int tc120MXSSensorBoard::poke(int aRegister, int aValue)
{
    updateStatusFMT(tcStatusReporter::eeProgress, "Poke: Register 0x%03X: Value: 0x%04X",
                    static_cast<unsigned>(aRegister), static_cast<unsigned>(aValue));
    if (aRegister >= kRegisterLimit)
    {
        updateStatusFMT(tcStatusReporter::eeProgress, "Poke: Register 0x%03X too large",
                        static_cast<unsigned>(aRegister));
        return eeArgumentOutOfRange;
    }
    return sensorCode(mSensor.writeRegister(static_cast<std::uint16_t>(aRegister), static_cast<std::uint32_t>(aValue)));
}

}  // namespace RozEdarur
