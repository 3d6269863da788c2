// tc120MXSSensorBoard construction and destruction, and the operations this board does not support.
#include "board/sensor_board_120mxs.h"

#include "board/board_messages.h"
#include "logsink/log.h"

namespace RozEdarur
{

LOG_DEFINE_CATEGORY(Board)

namespace
{

// The base's I/O connector pins and the physical range of the FPGA registers: the system-identification core at
// its start, through the pixel-shift core at 0xFF217000.
constexpr int kIOPins = 4;
constexpr unsigned kFpgaRegionBase = 0xFF200000;
constexpr unsigned kFpgaRegionLength = 0x18000;
// A block owned by the plug-in and handed to the base only; the framework's trigger input is its first pin.
constexpr int kPinBlockWords = 4;
int gPinBlock[kPinBlockWords] = {};

// The framework's table of cores is read from this file name; this board's core map is fixed.
constexpr const char* kFpgaAddressFile = "fpga_addresses.ini";

}  // namespace

tc120MXSSensorBoard::tc120MXSSensorBoard(const std::string& aDevice, const platform::tsBoardSeam& aSeam)
    : tcSensorBoard(kIOPins, kFpgaRegionBase, kFpgaRegionLength, kPinBlockWords, gPinBlock, aSeam.sys()),
      tcMultipleROISensor(1),
      mSeam(aSeam),
      mFpga(kFpgaAddressFile, aSeam),
      mSensor(aDevice, aSeam),
      mRegion(kFullArrayRoi),
      mRegFileObs(this)
{
    LOG(Board, Info) << "Constructing tc120MXSSensorBoard\n";
}

// Members go in reverse order of declaration: observer, sensor, FPGA, then the two bases. Capture is not stopped,
// the sensor is not powered down: the framework stops the board before it deletes it.
tc120MXSSensorBoard::~tc120MXSSensorBoard() = default;

int tc120MXSSensorBoard::sensorCode(const tsSensorResult& aResult)
{
    switch (aResult.stage)
    {
    case tsSensorResult::eeDone:
        return eeSuccess;
    case tsSensorResult::eeRefused:
        return eeArgumentOutOfRange;
    case tsSensorResult::eeNotSent:
        updateStatusFMT(tcStatusReporter::eeError, "Sensor register 0x%03X not written",
                        static_cast<unsigned>(aResult.detail));
        break;
    // Stages of the power-up and the shadow read, which are no setting: the setting was not made either.
    case tsSensorResult::eeNeverWritten:
    case tsSensorResult::eeSpiSettingsRefused:
    case tsSensorResult::eeSupplyOutOfLimits:
    case tsSensorResult::eeConverterUnreadable:
        break;
    }
    return eeModeNotAccepted;
}

bool tc120MXSSensorBoard::coresUnmapped()
{
    if (mFpga.coresMapped())
    {
        return false;
    }
    updateStatus(tcStatusReporter::eeError, "FPGA cores not mapped");
    return true;
}

int tc120MXSSensorBoard::setClockSetting(int /*aSetting*/) { return eeNotSupported; }

int tc120MXSSensorBoard::setVerticalBin(int /*aFactor*/) { return eeNotSupported; }

// The vertical binning factor is set through the register file; the framework's binning stays 1.
int tc120MXSSensorBoard::getVerticalBin() { return 1; }

int tc120MXSSensorBoard::setHorizontalBin(int /*aFactor*/) { return eeNotSupported; }

int tc120MXSSensorBoard::getHorizontalBin() { return 1; }

int tc120MXSSensorBoard::setShutterMode(teShutterMode /*aMode*/) { return eeNotSupported; }

teShutterMode tc120MXSSensorBoard::getShutterMode() { return eeRollingShutter; }

int tc120MXSSensorBoard::validate() { return eeSuccess; }

int tc120MXSSensorBoard::save(int /*aSlot*/) { return eeNotSupported; }

int tc120MXSSensorBoard::recall(int /*aSlot*/) { return eeNotSupported; }

int tc120MXSSensorBoard::power(bool /*aOn*/) { return eeNotSupported; }

int tc120MXSSensorBoard::setMirroring(bool /*aHorizontal*/, bool /*aVertical*/) { return eeNotSupported; }

int tc120MXSSensorBoard::getMirroring(bool /*aVertical*/, bool* apMirrored)
{
    if (apMirrored == nullptr)
    {
        return eeArgumentOutOfRange;
    }
    *apMirrored = false;
    return eeNotSupported;
}

int tc120MXSSensorBoard::setAnalogGain(int /*aGain*/) { return eeNotSupported; }

int tc120MXSSensorBoard::getAnalogGain(int* /*apGain*/) { return eeNotSupported; }

int tc120MXSSensorBoard::setBlackLevel(int /*aLevel*/) { return eeNotSupported; }

int tc120MXSSensorBoard::getBlackLevel(int* /*apLevel*/) { return eeNotSupported; }

int tc120MXSSensorBoard::setFanMode(int /*aMode*/) { return eeNotSupported; }

int tc120MXSSensorBoard::getFanMode(int* /*apMode*/) { return eeNotSupported; }

int tc120MXSSensorBoard::setCoolerTarget(int /*aCelsius*/) { return eeNotSupported; }

int tc120MXSSensorBoard::getCoolerTarget(int* /*apCelsius*/) { return eeNotSupported; }

int tc120MXSSensorBoard::setLedState(int /*aState*/) { return eeNotSupported; }

}  // namespace RozEdarur
