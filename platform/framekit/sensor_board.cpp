// Base implementations of the sensor board's operations, its lock, I/O connector and status reports.
#include "framekit/sensor_board.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "framekit/clock_handler.h"
#include "sys/core_window.h"

namespace RozEdarur
{

namespace
{

// Default reporter shared by every board; setStatusReporter falls back to it when given null.
tcStdoutStatusReporter stdoutReporter;

// Recursive, so a board method holding the lock may call another that takes it. Robust, so a lock
// left by a dead thread returns EOWNERDEAD to the next locker instead of blocking forever. Throws
// when the lock cannot be made.
void initBoardMutex(pthread_mutex_t& aMutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    int result = pthread_mutex_init(&aMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0)
    {
        throw std::runtime_error("board lock could not be created");
    }
}

// Mask of one pin in the I/O words; callers pass only pins isIOPin accepted, and the pin count is
// clamped to 32, so the shift stays below 32 (pin 5 gives 0x20).
unsigned bit(int aPin) { return 1u << static_cast<unsigned>(aPin); }

}  // namespace

// The pin count is clamped to 0..32 so every pin has a bit in the unsigned I/O masks: 40 becomes
// 32, -3 becomes 0.
tcSensorBoard::tcSensorBoard(int aNumIOPins, unsigned aFpgaBase, unsigned aFpgaLength, int aTriggerPinCount,
                             int* aTriggerPins, platform::tcSystem& aSystem)
    : mSystem(aSystem),
      mGpio(aSystem),
      mNumIOPins(aNumIOPins < 0 ? 0 : (aNumIOPins > 32 ? 32 : aNumIOPins)),
      mFpgaBase(aFpgaBase),
      mFpgaLength(aFpgaLength),
      mStatusReporter(&stdoutReporter)
{
    // A null array gives no trigger pins whatever the count; a count of 0 or less gives none
    // either.
    for (int index = 0; aTriggerPins != nullptr && index < aTriggerPinCount; ++index)
    {
        mTriggerPins.push_back(static_cast<unsigned>(aTriggerPins[index]));
    }
    // Made last: if it throws, the constructor fails, the destructor never runs, and
    // pthread_mutex_destroy is only ever called on a lock that was initialized.
    initBoardMutex(mBoardMutex);
}

tcSensorBoard::~tcSensorBoard() { pthread_mutex_destroy(&mBoardMutex); }

void tcSensorBoard::update(tsUpdate) {}

tcAbstractHandler* tcSensorBoard::getCustomHandlers(tcAbstractHandler* aParent,
                                                    std::map<std::string, tcAbstractHandler*>* aCommands)
{
    // The handler is made with new; per the header the caller owns it.
    return new tcClockHandler(this, aParent, aCommands);
}

bool tcSensorBoard::resetFpga() { return true; }

int tcSensorBoard::fpgaVersion()
{
    // A range shorter than one 32-bit word has no version to read, so -1 is answered without
    // mapping anything.
    if (mFpgaLength < sizeof(std::uint32_t))
    {
        return -1;
    }
    // Through the board's system, so that the emulated board answers it too. A window that did not map is this
    // operation's -1, not an error of its own.
    const platform::tcCoreWindow window(mSystem, mFpgaBase, sizeof(std::uint32_t));
    return window.ok() ? static_cast<int>(window.read(0)) : -1;
}

// Operations a board lacks answer eeNotSupported here; boards that have them override.
int tcSensorBoard::calibrate() { return eeNotSupported; }
int tcSensorBoard::whiteLevelCalibrate() { return eeNotSupported; }
int tcSensorBoard::setClockSetting(int) { return eeNotSupported; }
int tcSensorBoard::getClockSetting(int&) { return eeNotSupported; }

int tcSensorBoard::snap(tsCaptureRequest aRequest)
{
    // Refused before start(), so a bad count leaves capture untouched.
    if (aRequest.frames < 1)
    {
        return eeArgumentOutOfRange;
    }
    // When start fails its code is returned and stop() is not called; otherwise stop's result is
    // snap's.
    int started = start();
    if (started != eeSuccess)
    {
        return started;
    }
    return stop();
}

int tcSensorBoard::setVerticalBin(int) { return eeNotSupported; }
int tcSensorBoard::getVerticalBin() { return 1; }
int tcSensorBoard::setHorizontalBin(int) { return eeNotSupported; }
int tcSensorBoard::getHorizontalBin() { return 1; }
int tcSensorBoard::setShutterMode(teShutterMode) { return eeNotSupported; }
teShutterMode tcSensorBoard::getShutterMode() { return eeRollingShutter; }
int tcSensorBoard::setBPP(teBPPMode) { return eeNotSupported; }
int tcSensorBoard::setColor(bool) { return eeNotSupported; }
int tcSensorBoard::setTestPattern(teTestPattern) { return eeNotSupported; }
teTestPattern tcSensorBoard::getTestPattern() { return eeTestPatternOff; }
int tcSensorBoard::setTrigger(teTriggerMode) { return eeNotSupported; }
teTriggerMode tcSensorBoard::getTrigger() { return eeFreeRunning; }
int tcSensorBoard::peek(int, int*) { return eeNotSupported; }
int tcSensorBoard::poke(int, int) { return eeNotSupported; }
int tcSensorBoard::validate() { return eeSuccess; }
// The text read by getTempCelsius and getBoardTempCelsius; "-275" reads as -275.0.
std::string tcSensorBoard::getTemperature(int) { return "-275"; }

// Text that does not begin with a number reads as 0, since strtof converts nothing.
float tcSensorBoard::getTempCelsius() { return std::strtof(getTemperature(0).c_str(), nullptr); }
float tcSensorBoard::getBoardTempCelsius() { return std::strtof(getTemperature(1).c_str(), nullptr); }

int tcSensorBoard::save(int) { return eeNotSupported; }
int tcSensorBoard::recall(int) { return eeNotSupported; }

int tcSensorBoard::setIODirection(int aPin, int aOutput)
{
    if (!isIOPin(aPin))
    {
        return eeArgumentOutOfRange;
    }
    // Sets or clears only this pin's bit: pin 3 made an output with directions 0x1 gives 0x9.
    mIoDirection = aOutput != 0 ? (mIoDirection | bit(aPin)) : (mIoDirection & ~bit(aPin));
    return eeSuccess;
}

int tcSensorBoard::setIOValue(int aPin, int aValue)
{
    if (!isIOPin(aPin))
    {
        return eeArgumentOutOfRange;
    }
    // Only pins set as outputs take a value; an input pin answers eeModeNotAccepted and its stored
    // value stays as it was.
    if ((mIoDirection & bit(aPin)) == 0)
    {
        return eeModeNotAccepted;
    }
    mIoValue = aValue != 0 ? (mIoValue | bit(aPin)) : (mIoValue & ~bit(aPin));
    return eeSuccess;
}

int tcSensorBoard::setIOInverter(int aPin, int aInverted)
{
    if (!isIOPin(aPin))
    {
        return eeArgumentOutOfRange;
    }
    // Kept apart from the value and applied only when getIOValue reads back.
    mIoInverter = aInverted != 0 ? (mIoInverter | bit(aPin)) : (mIoInverter & ~bit(aPin));
    return eeSuccess;
}

int tcSensorBoard::power(bool) { return eeNotSupported; }
int tcSensorBoard::getIODirection() { return static_cast<int>(mIoDirection); }
// Value XOR inverter, masked to output pins: value 0b0110, inverter 0b0011, direction 0b0101 gives
// 0b0101 & 0b0101 = 0b0101. Input pins always read 0.
int tcSensorBoard::getIOValue() { return static_cast<int>((mIoValue ^ mIoInverter) & mIoDirection); }
int tcSensorBoard::getNumPins() { return mNumIOPins; }
int tcSensorBoard::setMirroring(bool, bool) { return eeNotSupported; }

int tcSensorBoard::getMirroring(bool, bool* aMirrored)
{
    // The out value is set even though the operation is not supported, so a caller reading it sees
    // false.
    if (aMirrored != nullptr)
    {
        *aMirrored = false;
    }
    return eeNotSupported;
}

int tcSensorBoard::setAnalogGain(int) { return eeNotSupported; }
int tcSensorBoard::getAnalogGain(int*) { return eeNotSupported; }
int tcSensorBoard::setBlackLevel(int) { return eeNotSupported; }
int tcSensorBoard::getBlackLevel(int*) { return eeNotSupported; }
int tcSensorBoard::setFanMode(int) { return eeNotSupported; }
int tcSensorBoard::getFanMode(int*) { return eeNotSupported; }
int tcSensorBoard::setCoolerTarget(int) { return eeNotSupported; }
int tcSensorBoard::getCoolerTarget(int*) { return eeNotSupported; }
int tcSensorBoard::setLedState(int) { return eeNotSupported; }

tcStreamer* tcSensorBoard::getStreamer() { return &mStreamer; }
tcTimestamp* tcSensorBoard::getTimestamper() { return mTimestamper; }

void tcSensorBoard::setTimestamper(tcTimestamp* aTimestamper)
{
    // Null restores the board's own default, so getTimestamper never answers null.
    mTimestamper = aTimestamper != nullptr ? aTimestamper : &mDefaultTimestamper;
}

tcSensorBoard* tcSensorBoard::self() { return this; }

void tcSensorBoard::Handler(unsigned int, unsigned int) {}

bool tcSensorBoard::GetSkipFrames(bool& aSkip)
{
    // Any trigger mode other than free-running means skip; the call itself always succeeds.
    aSkip = getTrigger() != eeFreeRunning;
    return true;
}

void tcSensorBoard::updateStatus(tcStatusReporter::teStatus aLevel, const char* aText)
{
    // A null text is reported as an empty line.
    mStatusReporter->report(aLevel, aText != nullptr ? aText : "");
}

void tcSensorBoard::updateStatusFMT(tcStatusReporter::teStatus aLevel, const char* aFormat, ...)
{
    va_list arguments;
    va_start(arguments, aFormat);
    reportFormatted(aLevel, aFormat, arguments);
    va_end(arguments);
}

void tcSensorBoard::updateStatusFMT(const char* aFormat, ...)
{
    va_list arguments;
    va_start(arguments, aFormat);
    reportFormatted(tcStatusReporter::eeProgress, aFormat, arguments);
    va_end(arguments);
}

void tcSensorBoard::reportFormatted(tcStatusReporter::teStatus aLevel, const char* aFormat, va_list aArguments)
{
    // The measuring pass consumes its va_list, so it runs on a copy and the original stays usable
    // for writing.
    va_list measuring;
    va_copy(measuring, aArguments);
    int length = std::vsnprintf(nullptr, 0, aFormat, measuring);
    va_end(measuring);
    // A negative length is a formatting error; nothing is reported.
    if (length < 0)
    {
        return;
    }
    // One extra byte for the NUL vsnprintf writes: "gain %d" with 12 measures 7, takes an 8-byte
    // buffer, then resize drops the NUL.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), aFormat, aArguments);
    text.resize(static_cast<std::size_t>(length));
    mStatusReporter->report(aLevel, text);
}

void tcSensorBoard::setStatusReporter(tcStatusReporter* aReporter)
{
    // Null restores the standard-output reporter.
    mStatusReporter = aReporter != nullptr ? aReporter : &stdoutReporter;
}

}  // namespace RozEdarur
