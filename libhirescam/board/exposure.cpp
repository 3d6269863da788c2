// tc120MXSSensorBoard exposure and frame interval, kept consistent with each other and the sensor under the board lock.
#include "board/board_messages.h"
#include "board/register_file_words.h"
#include "board/sensor_board_120mxs.h"
#include "framekit/board_lock_guard.h"
#include "logsink/log.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

namespace RozEdarur
{

namespace
{

// The low 32 bits, as the framework's int operations and the register-file words carry them.
int low32(std::int64_t aValue) { return static_cast<int>(static_cast<std::uint32_t>(aValue)); }

void publish(std::uint32_t aAddress, std::int64_t aValue)
{
    boardRegisterFile().update_word(aAddress, static_cast<std::uint32_t>(aValue));
}

}  // namespace

int tc120MXSSensorBoard::setExposure(int aExposureMicroS)
{
    const tcBoardLockGuard lock(mBoardMutex);
    updateStatusFMT(tcStatusReporter::eeProgress, "setExposure %d uS", aExposureMicroS);
    // The exposure may lengthen the frame interval, which the PWM core paces.
    if (coresUnmapped())
    {
        return eeModeNotAccepted;
    }
    if (mFrameInterval.load() < aExposureMicroS)
    {
        setFrameInterval(aExposureMicroS);
    }
    // The shortest whole number of readout times longer than the exposure. Without a readout time (no master
    // clock yet) there is nothing to shorten the interval to.
    const std::int64_t readout = mSensor.getFrameReadoutTime().count();
    if (readout > 0 && aExposureMicroS < mFrameInterval.load() - readout)
    {
        const auto frames = static_cast<std::uint32_t>(aExposureMicroS / readout + 1);
        setFrameInterval(static_cast<int>(frames * static_cast<std::uint32_t>(readout)));
    }
    const int code = sensorCode(mSensor.setExposure(std::chrono::microseconds{aExposureMicroS}));
    mExposure = mSensor.getExposure().count();
    publish(words::kExposure, mExposure);
    return code;
}

int tc120MXSSensorBoard::getExposure()
{
    const std::int64_t exposure = mExposure;
    LOG(Board, Info) << board_messages::kGetExposure << exposure << '\n';
    return low32(exposure);
}

int tc120MXSSensorBoard::getMinFrameIntervalMicroS() { return low32(mSensor.getFrameReadoutTime().count()); }

int tc120MXSSensorBoard::setFrameInterval(int aIntervalMicroS)
{
    const tcBoardLockGuard lock(mBoardMutex);
    if (coresUnmapped())
    {
        return eeModeNotAccepted;
    }
    // The horizontal-period count is the interval's granularity here.
    const int period = mSensor.getHorizontalPeriod();
    const int rounded = period * (aIntervalMicroS / period);
    const int minimum = getMinFrameIntervalMicroS();
    LOG(Board, Info) << board_messages::kMinFrameInterval << minimum << '\n';
    // Held at the longest period the PWM core can pace, so that the interval published is the one it paces.
    const auto longest = static_cast<int>(period * (mFpga.pwm().longestPeriod().count() / period));
    const int interval = std::max(std::min(rounded, longest), minimum);
    updateStatusFMT("setFrameInterval: %d uS", interval);

    if (const tsSensorResult accepted = mSensor.setFrameInterval(std::chrono::microseconds{interval});
        !accepted.isDone())
    {
        return sensorCode(accepted);
    }
    std::string periodRefusal;
    {
        // A triggered frame sequence under way waits for periods of the interval it read: the new one comes after.
        const std::lock_guard<std::mutex> pulse(mFramePulseLock);
        try
        {
            mFpga.pwm().setPeriodTime(std::chrono::microseconds{interval});
        }
        catch (const std::runtime_error& error)
        {
            periodRefusal = error.what();
        }
        mFrameInterval = interval;
    }
    if (!periodRefusal.empty())
    {
        updateStatusFMT(tcStatusReporter::eeError, "%s", periodRefusal.c_str());
    }
    publish(words::kFrameInterval, interval);
    // The exposure never outlasts the new interval.
    const int code = sensorCode(mSensor.setExposure(std::chrono::microseconds{std::min(interval, low32(mExposure))}));
    mExposure = mSensor.getExposure().count();
    publish(words::kExposure, mExposure);
    return code;
}

int tc120MXSSensorBoard::getFrameInterval() { return low32(mFrameInterval); }

}  // namespace RozEdarur
