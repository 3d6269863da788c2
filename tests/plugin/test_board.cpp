// The test plug-in's board and its entry points makeSensor and sensorType.
#include "tests/plugin/test_board.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "boardio/ads7828.h"
#include "boardio/spi_device.h"
#include "framekit/board_lock_guard.h"
#include "framekit/register_file.h"
#include "sys/system.h"

namespace RozEdarur
{

namespace
{

// The trigger input's line, found by name on whatever board the system backend is.
unsigned lineNamed(const char* aName) { return static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName(aName)); }

// The base constructor takes this one-entry list. It lives in static storage so the pointer stays
// valid after the call returns, and each call looks the pin up again and overwrites it.
int* triggerPinList()
{
    static int pins[1];
    pins[0] = Corvid::tcGpio::GetPinFromDTName("TRIGGER_IN");
    return pins;
}

tcRegisterFile& registerFile() { return *tcRegisterFile::getInstance(nullptr, true); }

void say(const std::string& aLine)
{
    // Flushing after each line makes the message appear at once even when stdout is a pipe or a
    // file.
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

// Answers "ECHO <text>" with the text as payload; other commands go along the chain.
class tcEchoHandler : public tcAbstractHandler
{
public:
    using tcAbstractHandler::tcAbstractHandler;
    std::string execute(std::string& aCommand, std::string& aArguments) override
    {
        if (aCommand != "ECHO")
        {
            // Anything other than ECHO goes to the base handler, which passes it along the chain.
            return tcAbstractHandler::execute(aCommand, aArguments);
        }
        // "ECHO hi" is acknowledged with payload "^hi"; a bare ECHO with no text is refused as a
        // missing argument.
        return aArguments.empty() ? nack(eeMissingArgument) : ack("^" + aArguments);
    }
};

}  // namespace

// The trigger pin list and both GPIO lines are looked up by device-tree name while the object is
// being built.
tcTestBoard::tcTestBoard(const std::string& aDevice)
    : tcSensorBoard(4, 0xFF200000, 0x18000, 1, triggerPinList()),
      tcMultipleROISensor(1),
      mDevice(aDevice),
      mReset(lineNamed("XRESET")),
      mClockEnable(lineNamed("MCLK_ENABLE"))
{
    say("Constructing tcTestBoard on " + aDevice);
}

tcTestBoard::~tcTestBoard() { say("Destroying tcTestBoard"); }

tcAbstractHandler* tcTestBoard::getCustomHandlers(tcAbstractHandler* aParent,
                                                  std::map<std::string, tcAbstractHandler*>* aCommands)
{
    // The echo handler is chained after whatever the base returns, so commands it does not answer
    // still reach the base's handlers; the echo handler becomes the new head that the caller
    // receives.
    tcAbstractHandler* clock = tcSensorBoard::getCustomHandlers(aParent, aCommands);
    auto* echo = new tcEchoHandler(this, clock);
    // The command map is optional; with null, ECHO is reachable only through the returned chain.
    if (aCommands != nullptr)
    {
        (*aCommands)["ECHO"] = echo;
    }
    return echo;
}

int tcTestBoard::GetCameraInfo(tsCameraInfo* aInfo)
{
    // Zeroing first means each strncpy, bounded at size minus one, leaves a terminating NUL even
    // if a name is truncated.
    std::memset(aInfo, 0, sizeof *aInfo);
    std::strncpy(aInfo->modelName, "TestBoard", sizeof aInfo->modelName - 1);
    std::strncpy(aInfo->makerName, "hirescam tests", sizeof aInfo->makerName - 1);
    aInfo->sensorRegion = ROI(0, 0, 640, 480);
    aInfo->effectiveWidth = 632;
    aInfo->effectiveHeight = 472;
    return eeSuccess;
}

int tcTestBoard::initialize()
{
    // The observer is registered before any register writes, so it sees every later write to the
    // register file.
    registerFile().registerObserver(&mObserver);
    updateStatus(tcStatusReporter::eeProgress, "Initializing test board...");
    registerFile().update_word(0x3A020, 0x01080001);
    // The frame interval is set before the exposure, so the 50000 µs exposure fits inside the
    // 100000 µs interval and setExposure does not have to raise it.
    setFrameInterval(100000);
    setExposure(50000);
    return eeSuccess;
}

int tcTestBoard::setExposure(int aExposureMicroS)
{
    tcBoardLockGuard lock(mBoardMutex);
    // The status is posted before validation, so a rejected negative value is still reported.
    updateStatusFMT(tcStatusReporter::eeProgress, "setExposure %d uS", aExposureMicroS);
    if (aExposureMicroS < 0)
    {
        return eeArgumentOutOfRange;
    }
    // An exposure longer than the interval stretches the interval first. With an interval of
    // 100000, setExposure(150000) sets the interval to 150000.
    if (mFrameInterval < aExposureMicroS)
    {
        setFrameInterval(aExposureMicroS);  // recursive on the lock
    }
    mExposure = aExposureMicroS;
    registerFile().update_word(0x3A004, static_cast<std::uint32_t>(mExposure));
    return eeSuccess;
}

int tcTestBoard::setFrameInterval(int aIntervalMicroS)
{
    tcBoardLockGuard lock(mBoardMutex);
    // Values below the 1000 µs minimum are raised to it, for example 500 becomes 1000.
    mFrameInterval = aIntervalMicroS < getMinFrameIntervalMicroS() ? getMinFrameIntervalMicroS() : aIntervalMicroS;
    updateStatusFMT("setFrameInterval: %d uS", mFrameInterval);
    registerFile().update_word(0x3A000, static_cast<std::uint32_t>(mFrameInterval));
    return eeSuccess;
}

int tcTestBoard::setROI(ROI aRegion)
{
    say("SetROI region" + aRegion.toString());
    if (isCapturing())
    {
        return eeCaputreInProgress;
    }
    // The region must have a non-negative origin, a size of at least 1×1, and an x that is a
    // multiple of 8. An x of 12 is rejected and an x of 16 is accepted. The region is refused
    // while a capture runs.
    if (aRegion.y < 0 || aRegion.x < 0 || aRegion.width < 1 || aRegion.height < 1 || aRegion.x % 8 != 0)
    {
        return eeArgumentOutOfRange;
    }
    mRegion = aRegion;
    return programMultipleROI();
}

int tcTestBoard::programMultipleROI()
{
    say("programMultipleROI " + mRegion.toString() + " regions " + std::to_string(getNumberOfROI()));
    return eeSuccess;
}

int tcTestBoard::setTrigger(teTriggerMode aMode)
{
    if (isCapturing())
    {
        return eeCaputreInProgress;
    }
    if (aMode != eeFreeRunning && aMode != eeExternalTrigger)
    {
        return eeArgumentOutOfRange;
    }
    // Edges are wanted only in external-trigger mode.
    if (mGpio.SetEdge(mTriggerPins.front(), Corvid::tcGpio::eeBothEdges, aMode == eeExternalTrigger ? 1 : 0) != 0)
    {
        return eeModeNotAccepted;
    }
    // The mode is stored only after the edge setting is accepted, so a failed SetEdge leaves the
    // previous mode in place.
    mTrigger = aMode;
    return eeSuccess;
}

int tcTestBoard::start()
{
    if (validate() != 0)
    {
        return eeModeNotAccepted;
    }
    if (isCapturing())
    {
        return eeCaptureNotStarted;
    }
    if (mTrigger == eeExternalTrigger)
    {
        getStreamer()->setMode(2);
    }
    mCapturing = true;
    updateStatus(tcStatusReporter::eeCaptureStarted, "Starting capture...");
    return eeSuccess;
}

int tcTestBoard::stop()
{
    mCapturing = false;
    updateStatus(tcStatusReporter::eeCaptureEnded, "Ending capture...");
    return eeSuccess;
}

std::string tcTestBoard::getVersion()
{
    tcBoardLockGuard lock(mBoardMutex);
    std::ifstream file("version/cam_part.txt");
    std::string line;
    if (!std::getline(file, line))
    {
        line = "???";
    }
    return "\"" + line + "\" SW:test";
}

std::string tcTestBoard::getTemperature(int aSensorIndex)
{
    Corvid::tcADS7828 converter(1, 0x49, 2.5F);
    converter.SetPowerDown(false);
    converter.SetInternalReference(true);
    float volts = 0;
    // The first conversion switches the internal reference on; it reads true after its 5 ms to settle.
    if (converter.Volts(aSensorIndex, volts, true) != 0)
    {
        // If either conversion fails, the base class's answer is returned instead of a voltage.
        return tcSensorBoard::getTemperature(aSensorIndex);
    }
    platform::sys().usleep(5000);
    if (converter.Volts(aSensorIndex, volts, true) != 0)
    {
        return tcSensorBoard::getTemperature(aSensorIndex);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(volts));
    return text;
}

int tcTestBoard::power(bool aOn)
{
    const unsigned level = aOn ? 1 : 0;
    // Both lines are driven to the same level. Because of the short-circuit, the clock-enable line
    // is left untouched if the reset line fails.
    if (mReset.SetDirection(1, level) != 0 || mClockEnable.SetDirection(1, level) != 0)
    {
        return eeModeNotAccepted;
    }
    return eeSuccess;
}

// One 5-byte write frame: write bit, 11-bit address, 28-bit value, most significant bit first.
int tcTestBoard::poke(int aReg, int aValue)
{
    if (aReg < 0 || aReg > 0x7FF)
    {
        return eeArgumentOutOfRange;
    }
    const auto address = static_cast<unsigned>(aReg);
    // Bits above the 28-bit field are dropped, so a value of -1 is sent as 0x0FFFFFFF.
    const auto word = static_cast<unsigned>(aValue) & 0x0FFFFFFFu;
    // Example: register 0x123 with value 0x0ABCDEF1 gives the bytes 0x92, 0x3A, 0xBC, 0xDE, 0xF1.
    // The first byte is 0x80 | 0x12, and the second is 0x30 | 0x0A.
    char frame[5] = {static_cast<char>(0x80u | (address >> 4)),
                     static_cast<char>(((address & 0xFu) << 4) | (word >> 24)), static_cast<char>(word >> 16),
                     static_cast<char>(word >> 8), static_cast<char>(word)};
    // The SPI device is opened anew on each poke; a failed open or a short write gives
    // eeModeNotAccepted.
    tcSPIDevice port(mDevice);
    return port.isOpen() && port.write(frame, sizeof frame) == static_cast<long>(sizeof frame) ? eeSuccess
                                                                                               : eeModeNotAccepted;
}

void tcTestBoard::Handler(unsigned int aPin, unsigned int aValue)
{
    say("tcTestBoard::Handler: gpio " + std::to_string(aPin) + " notification. currently " + std::to_string(aValue));
    // Edges are counted only while capturing in external-trigger mode; every notification is still
    // logged.
    if (!mCapturing || mTrigger != eeExternalTrigger)
    {
        return;
    }
    // The count is pre-incremented, so the first counted edge writes 1.
    registerFile().update_word(0x3A100, ++mEdgesHandled);
}

void tcTestBoard::tcRegFileObs::update(tsUpdate aNotification)
{
    // Only register writes to the binning word are acted on; every other notification is ignored.
    if (aNotification.kind != eeRegisterWrite || aNotification.address != 0x3A040)
    {
        return;
    }
    say("tcRegFileObs::update vertical binning " + std::to_string(aNotification.value));
    mBoard->mVerticalBin = static_cast<int>(aNotification.value);
    aNotification.handled = true;
}

}  // namespace RozEdarur

// C linkage together with default visibility exports these two entry points under unmangled names.
extern "C"
{

    __attribute__((visibility("default"))) int sensorType() { return 99; }

    // A null device throws std::logic_error from the string's constructor.
    __attribute__((visibility("default"))) RozEdarur::tcSensorBoard* makeSensor(const char* aDevice)
    {
        return new RozEdarur::tcTestBoard(std::string(aDevice));
    }
}
