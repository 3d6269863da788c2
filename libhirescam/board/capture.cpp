// tc120MXSSensorBoard capture control: start, stop, the trigger mode and the trigger input's Handler.
#include "board/board_messages.h"
#include "board/sensor_board_120mxs.h"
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

void tc120MXSSensorBoard::startPwmPeriod(std::chrono::microseconds aTimeout)
{
    tcPwm& pwm = mFpga.pwm();
    pwm.enableInterrupts(true, true);
    // Takes an interrupt left pending from an earlier period, so the next wait sees this period's end.
    pwm.waitForInterrupt(std::chrono::microseconds{0});
    // From off, the core pulses first at this period's end: a whole interval, at least a readout, after any pulse
    // before, which is what keeps every frame sequence's pulses out of the readout of the frame before.
    pwm.enableCore(true);
    pwm.waitForInterrupt(aTimeout);
}

int tc120MXSSensorBoard::start()
{
    if (validate() != eeSuccess)
    {
        return eeModeNotAccepted;
    }
    if (coresUnmapped())
    {
        return eeCaptureNotStarted;
    }
    // Whole, like stop(): a start and a stop on two threads run one after the other, and a region or trigger-mode
    // change waits until the capture runs (and is then refused as during capture).
    const std::lock_guard<std::recursive_mutex> control(mCaptureControl);
    if (isCapturing() || !mFpga.resetPipeline(false))
    {
        // On standard output, where the framework's users have always read it.
        LOG(Board, Info) << board_messages::kSyncError;
        return eeCaptureNotStarted;
    }
    mSensor.setFrameState(tc120MXS::eeFrameStateIdle);
    if (mTriggerMode.load() != eeFreeRunning)
    {
        mStreamer.setMode(kStreamTriggeredMode);
        // Doubled from the count before this capture, which stop() gives back: repeated cycles do not compound.
        const int count = mStreamer.getBufferCount();
        mBufferCountBeforeCapture = count;
        mStreamer.setBufferCount(static_cast<int>((2 * static_cast<unsigned>(count)) & kStreamCountMask));
        mSensor.setFrameState(mSensor.captureFrameState());
        settle(mSeam.sys());
        {
            const std::lock_guard<std::mutex> pulse(mFramePulseLock);
            startPwmPeriod(std::chrono::microseconds{mFrameInterval.load() / 2});
            mFpga.pwm().enableCore(false);
        }
        settle(mSeam.sys());
    }
    else
    {
        settle(mSeam.sys());
        {
            const std::lock_guard<std::mutex> pulse(mFramePulseLock);
            startPwmPeriod(std::chrono::microseconds{mFrameInterval.load() / 2});
        }
        settle(mSeam.sys());
        mSensor.setFrameState(mSensor.captureFrameState());
    }
    mCapturing = true;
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
    // Whole: a region or trigger-mode change waits until the pulse is off, as it would change the readout of the
    // frame the sensor still reads out; a start() waits too, so this stop cannot switch off its pulse.
    const std::lock_guard<std::recursive_mutex> control(mCaptureControl);
    mCapturing = false;
    {
        // A triggered frame sequence already under way ends first, its pulses taken in the capture frame state.
        const std::lock_guard<std::mutex> pulse(mFramePulseLock);
        mSensor.setFrameState(tc120MXS::eeFrameStateIdle);
    }
    // The frame in progress ends before the pulse stops.
    platform::sleepFor(mSeam.sys(), std::chrono::microseconds(static_cast<std::uint32_t>(mFrameInterval.load())));
    {
        const std::lock_guard<std::mutex> pulse(mFramePulseLock);
        mFpga.pwm().enableCore(false);
    }
    mFpga.resetPipeline(true);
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

int tc120MXSSensorBoard::setTrigger(teTriggerMode aMode)
{
    // A start or stop under way finishes first: the mode it read holds for the capture it starts or ends.
    const std::lock_guard<std::recursive_mutex> control(mCaptureControl);
    if (isCapturing())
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
    // Read under the pulse lock, which a new interval's period write takes too: both waits are for periods of this
    // length, the second one's end being the frame's second pulse.
    const std::chrono::microseconds wait = std::chrono::microseconds{mFrameInterval.load()} + kTriggeredFrameMargin;
    startPwmPeriod(wait);
    mFpga.pwm().waitForInterrupt(wait);
    mFpga.pwm().enableCore(false);
}

}  // namespace RozEdarur
