// tc120MXS timing, exposure, readout window and mode fields, each change one field write of the shadow copy.
#include "logsink/log.h"
#include "sensor/register_lock.h"
#include "sensor/sensor_messages.h"
#include "sensor/tc120mxs.h"
#include "sensor/timing_tables.h"
#include "sys/system.h"

namespace
{

using sensor_messages::kSetExposure;

// The codes isGain accepts; any other number, such as 5 cast to teGain, is refused before anything
// is written.
constexpr std::array<std::uint32_t, 5> kGainCodes{tc120MXS::eeGain3, tc120MXS::eeGain7, tc120MXS::eeGain12,
                                                  tc120MXS::eeGain13, tc120MXS::eeGain15};

// Of several writes, the result of the last one that did not reach the sensor, else done.
tsSensorResult latestUnsent(tsSensorResult aEarlier, tsSensorResult aLater)
{
    // Keeps the later result only when it is eeNotSent, so a refused or done later write never
    // hides an earlier lost one: done, notSent(0x03A), notSent(0x047) ends as notSent(0x047).
    return aLater.stage == tsSensorResult::eeNotSent ? aLater : aEarlier;
}

}  // namespace

void tc120MXS::setMClockMhz(float aMHz) { mMasterClockMHz = aMHz; }

float tc120MXS::lineTime()
{
    // Without a positive, finite clock there is no line time; exposures then fill the frame interval.
    if (!(mMasterClockMHz > 0.0F) || !std::isfinite(mMasterClockMHz))
    {
        return 0.0F;
    }
    // The period is in master-clock cycles and the clock in cycles per microsecond, so the
    // quotient is microseconds per line: a period of 4500 at 45 MHz gives 100 µs.
    return static_cast<float>(getHorizontalPeriod()) / mMasterClockMHz;
}

tsSensorResult tc120MXS::setHorizontalPeriod(std::uint16_t aPeriod)
{
    // The field holds period - 1 in 13 bits, so 1..8192 fit as 0..8191; 0 is refused because 0 - 1
    // would wrap.
    if (aPeriod < sensor120mxs::kMinHorizontalPeriod || aPeriod > sensor120mxs::kMaxHorizontalPeriod)
    {
        return tsSensorResult::refused();
    }
    return setRegisterField(sensor120mxs::kHorizontalPeriodField, aPeriod - 1U);
}

std::uint16_t tc120MXS::getHorizontalPeriod()
{
    return static_cast<std::uint16_t>(getRegisterField(sensor120mxs::kHorizontalPeriodField) + 1U);
}

tsSensorResult tc120MXS::setExposureStartLine(std::uint16_t aLine)
{
    // The 15-bit field takes 0..0x7FFF, including kNoExposureStartLine.
    if (aLine >= sensor120mxs::kExposureStartLimit)
    {
        return tsSensorResult::refused();
    }
    return setRegisterField(sensor120mxs::kExposureStartField, aLine);
}

std::uint16_t tc120MXS::getExposureStartLine()
{
    return static_cast<std::uint16_t>(getRegisterField(sensor120mxs::kExposureStartField));
}

tsSensorResult tc120MXS::setVerticalMode(std::uint32_t aMode)
{
    // Only the six listed row counts have a code: 5 rows gives code 3, while 4 is refused.
    // getVerticalMode answers the code, so after setVerticalMode(5) it returns 3.
    const std::optional<std::uint32_t> code = sensor120mxs::verticalModeCode(aMode);
    if (!code)
    {
        return tsSensorResult::refused();
    }
    return setRegisterField(sensor120mxs::kVerticalModeField, *code);
}

std::uint32_t tc120MXS::getVerticalMode() { return getRegisterField(sensor120mxs::kVerticalModeField); }

bool tc120MXS::isGain(std::uint32_t aValue) { return sensor120mxs::listed(kGainCodes, aValue); }

tsSensorResult tc120MXS::setGain(teGain aGain)
{
    if (!isGain(aGain))
    {
        return tsSensorResult::refused();
    }
    return setRegisterField(sensor120mxs::kGainField, aGain);
}

std::uint32_t tc120MXS::getGain() { return getRegisterField(sensor120mxs::kGainField); }

tsSensorResult tc120MXS::setFrameState(teFrameState aState)
{
    // The sign is checked before the cast, so a negative state cannot wrap into a listed value.
    // eeFrameStateRejected (2) is refused with nothing written.
    if (aState < 0 || !sensor120mxs::listed(sensor120mxs::kAcceptedFrameStates, static_cast<std::uint32_t>(aState)))
    {
        return tsSensorResult::refused();
    }
    return setRegisterField(sensor120mxs::kFrameStateField, static_cast<std::uint32_t>(aState));
}

std::uint32_t tc120MXS::getFrameState() { return getRegisterField(sensor120mxs::kFrameStateField); }

void tc120MXS::resetShutter_PSETM(bool aReset)
{
    // The result is dropped, so a write that did not reach the sensor goes unreported here.
    setRegisterField(sensor120mxs::kShutterResetField,
                     aReset ? sensor120mxs::kShutterHeldInReset : sensor120mxs::kShutterReleased);
}

tsSensorResult tc120MXS::setTestPattern(teTestPattern aPattern)
{
    // Patterns 1 to 4 all write the same "on" values; anything above 4 is refused.
    if (aPattern > sensor120mxs::kLastTestPattern)
    {
        return tsSensorResult::refused();
    }
    // Every register is written even after one was not sent.
    tsSensorResult result = tsSensorResult::done();
    for (const sensor120mxs::tsTestPatternRegister& entry : sensor120mxs::kTestPatternRegisters)
    {
        result =
            latestUnsent(result, writeRegister(entry.address, aPattern == eeTestPatternOff ? entry.off : entry.on));
        // The gap follows every write of the set, the last one included.
        platform::sleepFor(mSeam.sys(), std::chrono::microseconds(sensor120mxs::kTestPatternWriteGapUs));
    }
    return result;
}

tsSensorResult tc120MXS::setROIArea(std::uint16_t aStartRow, std::uint16_t aEndRow)
{
    // Image rows become sensor rows: image rows 0..1023 are sensor rows 32..1055.
    const auto start = static_cast<std::uint16_t>(aStartRow + sensor120mxs::kFirstSensorRow);
    const auto end = static_cast<std::uint16_t>(aEndRow + sensor120mxs::kFirstSensorRow);
    LOG(Sensor, Info) << "setROIArea start row : " << start << " end row : " << end << '\n';
    const std::uint32_t firstGroup = start / sensor120mxs::kRowsPerGroup;
    // Both ends snap to four-row groups. Start 1 and end 1021 become sensor rows 33 and 1053,
    // groups 8 and 263, so RowS is 32 and RowE is 1051. Start 0 and end 0 give groups 8 and 8,
    // which is refused.
    const std::uint32_t endGroup = (end + 1U) / sensor120mxs::kRowsPerGroup;
    if (firstGroup < sensor120mxs::kFirstRowGroup || firstGroup >= sensor120mxs::kRowGroups || firstGroup >= endGroup ||
        endGroup > sensor120mxs::kRowGroups)
    {
        return tsSensorResult::refused();
    }
    const std::uint32_t rowS = firstGroup * sensor120mxs::kRowsPerGroup;
    const std::uint32_t rowE = endGroup * sensor120mxs::kRowsPerGroup - 1U;
    LOG(Sensor, Info) << "setROIArea RowS: " << rowS << " RowE: " << rowE << '\n';
    // Both fields go out in one frame, so the sensor never holds a window with only one end
    // changed.
    return setRegisterFields({{sensor120mxs::kReadoutStartField, rowS}, {sensor120mxs::kReadoutEndField, rowE}});
}

std::chrono::microseconds tc120MXS::getFrameReadoutTime()
{
    const std::uint32_t period = getHorizontalPeriod();
    // Both rows from one locked read of the register.
    tcRegisterLockGuard guard(mRegisterLock);
    const std::uint32_t rowS = getRegisterField(sensor120mxs::kReadoutStartField);
    const std::uint32_t rowE = getRegisterField(sensor120mxs::kReadoutEndField);
    // With period 4500, RowS 32 and RowE 1055: 4500 × (1024 + 34) / 45 = 105800 µs.
    return std::chrono::microseconds(sensor120mxs::frameReadoutMicroseconds(period, rowS, rowE));
}

std::chrono::microseconds tc120MXS::getOverheadTime()
{
    // With period 4500: 34 × 4500 / 45 = 3400 µs.
    return std::chrono::microseconds(sensor120mxs::overheadMicroseconds(getHorizontalPeriod()));
}

tsSensorResult tc120MXS::setFrameInterval(std::chrono::microseconds aInterval)
{
    if (aInterval < getFrameReadoutTime())
    {
        return tsSensorResult::refused();
    }
    // Only stored: no register changes until the next setExposure uses the interval.
    mFrameInterval = aInterval;
    return tsSensorResult::done();
}

tsSensorResult tc120MXS::setExposure(std::chrono::microseconds aRequested)
{
    LOG(Sensor, Info) << kSetExposure << ": " << aRequested.count() << '\n';
    const float line = lineTime();
    tsSensorResult written = tsSensorResult::done();
    // Start line = (interval - requested) / line time, rounded. With an interval of 200000, a
    // request of 150000 and 100 µs lines, it is 500. A request at or above the interval, or no
    // line time, gives 0 or less.
    std::int32_t startLine =
        line > 0.0F ? sensor120mxs::roundToLine(static_cast<float>(mFrameInterval.count() - aRequested.count()) / line)
                    : 0;
    if (startLine <= 0)
    {
        LOG(Sensor, Info) << kSetExposure << ": Limiting exposure: exposure duration: \n";
        mCaptureFrameState = eeFrameStateFullInterval;
        written = latestUnsent(written, setExposureStartLine(sensor120mxs::kNoExposureStartLine));
        mExposure = mFrameInterval;
    }
    else
    {
        const auto rowE = static_cast<std::int32_t>(getRegisterField(sensor120mxs::kReadoutEndField));
        LOG(Sensor, Info) << kSetExposure << "start line:" << startLine << " roiend: " << rowE << '\n';
        mCaptureFrameState = eeFrameStateStartLine;
        // The start is pulled back to at least four lines before RowE: with RowE 1055, a start of
        // 1100 becomes 1051, giving an exposure of 200000 - 105100 = 94900 µs.
        if (rowE - startLine < sensor120mxs::kStartLinesBeforeEnd)
        {
            startLine = rowE - sensor120mxs::kStartLinesBeforeEnd;
        }
        // A start line the field cannot hold is refused and the old one stays; only a lost write is reported.
        written = latestUnsent(written, setExposureStartLine(static_cast<std::uint16_t>(startLine)));
        mExposure =
            std::chrono::microseconds(sensor120mxs::exposureMicroseconds(mFrameInterval.count(), startLine, line));
        LOG(Sensor, Info) << kSetExposure << " after: " << mExposure.count() << '\n';
    }
    {
        // One step under the register lock: a stop() that idles the sensor on another thread meanwhile is not undone.
        tcRegisterLockGuard guard(mRegisterLock);
        // An idle sensor keeps its idle state; the chosen state waits in mCaptureFrameState for
        // the board's start().
        if (getFrameState() != eeFrameStateIdle)
        {
            written = latestUnsent(written, setFrameState(mCaptureFrameState));
        }
    }
    return written;
}
