// tc120MXSSensorBoard capture control: start, stop, the trigger mode and the trigger input's Handler.
#include "board/board_messages.h"
#include "board/sensor_board_120mxs.h"
#include "framekit/board_lock_guard.h"
#include "logsink/log.h"

#include "sys/system.h"

#include <chrono>

namespace RozEdarur
{

namespace
{

// Lets the sensor take a frame-state change before the frame pulse starts, and the pulse settle after.
constexpr useconds_t kSettleMicroS = 40;
// A triggered frame's interrupt may come up to this much after one frame interval.
constexpr std::chrono::microseconds kTriggeredFrameMargin{100};
// The stream object's triggered-frames mode; its buffer count is limited to 16 bits.
constexpr int kStreamTriggeredMode = 2;
constexpr unsigned kStreamCountMask = 0xFFFF;

void settle(platform::tcSystem& aSystem) { platform::sleepFor(aSystem, std::chrono::microseconds(kSettleMicroS)); }

}  // namespace

bool tc120MXSSensorBoard::startPwmPeriod(std::chrono::microseconds aTimeout)
{
    tcPwm& pwm = mFpga.pwm();
    pwm.enableInterrupts(true, true);
    // Takes an interrupt left pending from an earlier period, so the next wait sees this period's end.
    pwm.waitForInterrupt(std::chrono::microseconds{0});
    pwm.enableCore(true);
    return pwm.waitForInterrupt(aTimeout) == 1;
}

int tc120MXSSensorBoard::claimStart()
{
    // setROI holds the lock from its capturing check through its programming, so a region is never programmed
    // under a capture that is starting. Only the checks and the claim are under it: the frame pulse's wait that
    // follows would keep exposure, interval, version and bias changes waiting for up to half a frame.
    const tcBoardLockGuard lock(mBoardMutex);
    if (validate() != eeSuccess)
    {
        return eeModeNotAccepted;
    }
    if (coresUnmapped())
    {
        return eeCaptureNotStarted;
    }
    if (captureBusy() || !mFpga.resetPipeline(false))
    {
        // On standard output, where the framework's users have always read it.
        LOG(Board, Info) << board_messages::kSyncError;
        return eeCaptureNotStarted;
    }
    mStarting = true;
    return eeSuccess;
}

int tc120MXSSensorBoard::start()
{
    const int refusal = claimStart();
    if (refusal != eeSuccess)
    {
        return refusal;
    }
    mSensor.setFrameState(tc120MXS::eeFrameStateIdle);
    const std::chrono::microseconds interval{mFrameInterval.load()};
    const std::chrono::microseconds halfInterval{interval / 2};
    const std::lock_guard<std::mutex> pulse(mFramePulseLock);
    if (mTriggerMode.load() != eeFreeRunning)
    {
        mStreamer.setMode(kStreamTriggeredMode);
        // Doubled from the count before this capture, which stop() gives back: repeated cycles do not compound.
        const int count = mStreamer.getBufferCount();
        mBufferCountBeforeCapture = count;
        mStreamer.setBufferCount(static_cast<int>((2 * static_cast<unsigned>(count)) & kStreamCountMask));
        mSensor.setFrameState(mSensor.captureFrameState());
        settle(mSeam.sys());
        // An interval shorter than the wait's millisecond steps ends within it, and its end pulses once more.
        const bool periodEnded = startPwmPeriod(halfInterval);
        mFpga.pwm().enableCore(false);
        // The sensor reads the last frame out within the interval: an edge's pulse before then would cut into it.
        platform::sleepFor(mSeam.sys(), periodEnded ? interval : interval - halfInterval);
        settle(mSeam.sys());
    }
    else
    {
        settle(mSeam.sys());
        startPwmPeriod(halfInterval);
        settle(mSeam.sys());
        mSensor.setFrameState(mSensor.captureFrameState());
    }
    mCapturing = true;
    mStarting = false;
    updateStatus(tcStatusReporter::eeCaptureStarted, "Starting capture...");
    return eeSuccess;
}

int tc120MXSSensorBoard::stop()
{
    // No capture can have started: there is nothing to stop.
    if (coresUnmapped())
    {
        return eeCaptureNotStarted;
    }
    // Busy until the pulse is off: a region programmed meanwhile would change the readout of frames the sensor
    // still takes, or of the one it still reads out.
    ++mStopping;
    mCapturing = false;
    mSensor.setFrameState(tc120MXS::eeFrameStateIdle);
    // The frame in progress ends before the pulse stops.
    platform::sleepFor(mSeam.sys(), std::chrono::microseconds(static_cast<std::uint32_t>(mFrameInterval.load())));
    {
        const std::lock_guard<std::mutex> pulse(mFramePulseLock);
        mFpga.pwm().enableCore(false);
        mFpga.resetPipeline(true);
    }
    --mStopping;
    if (mBufferCountBeforeCapture)
    {
        mStreamer.setBufferCount(*mBufferCountBeforeCapture);
        mBufferCountBeforeCapture.reset();
    }
    updateStatus(tcStatusReporter::eeCaptureEnded, "Ending capture...");
    return eeSuccess;
}

bool tc120MXSSensorBoard::isCapturing() { return mCapturing; }

bool tc120MXSSensorBoard::capturingTriggered() const
{
    return mCapturing.load() && mTriggerMode.load() == eeExternalTrigger;
}

bool tc120MXSSensorBoard::captureBusy() { return isCapturing() || mStarting.load() || mStopping.load() != 0; }

int tc120MXSSensorBoard::setTrigger(teTriggerMode aMode)
{
    // A start under way reads the mode once; it holds for the capture it starts.
    if (captureBusy())
    {
        return eeCaputreInProgress;
    }
    if (aMode != eeFreeRunning && aMode != eeExternalTrigger)
    {
        return eeArgumentOutOfRange;
    }
    const unsigned armed = aMode == eeExternalTrigger ? 1 : 0;
    // The rising edge only: a trigger pulse's leading edge starts one frame sequence; its trailing edge none.
    mGpio.SetEdge(mTriggerPins.front(), Corvid::tcGpio::eeRisingEdge, armed);
    mTriggerMode = aMode;
    return eeSuccess;
}

teTriggerMode tc120MXSSensorBoard::getTrigger() { return mTriggerMode; }

bool tc120MXSSensorBoard::GetSkipFrames(bool& aSkip)
{
    aSkip = mTriggerMode.load() != eeFreeRunning;
    return true;
}

void tc120MXSSensorBoard::Handler(unsigned int aPin, unsigned int aValue)
{
    LOG(Board, Info) << board_messages::kGpioNotification << aPin << board_messages::kGpioNotificationValue << aValue
                     << '\n';
    if (!capturingTriggered())
    {
        return;
    }
    const std::lock_guard<std::mutex> pulse(mFramePulseLock);
    // Again: the capture may have stopped while this edge waited for the pulse.
    if (!capturingTriggered())
    {
        return;
    }
    const std::chrono::microseconds interval{mFrameInterval.load()};
    startPwmPeriod(interval + kTriggeredFrameMargin);
    // The period's end has already started the frame's second pulse: off before the next end would pulse a third
    // time, and quiet for an interval, within which the sensor reads that frame out, before another edge's pulse.
    mFpga.pwm().enableCore(false);
    platform::sleepFor(mSeam.sys(), interval);
}

}  // namespace RozEdarur
