// emu::tcPwmModel: enabling restarts the core's count; a period written while it runs waits for the period's end.
#include "emulator/pwm_model.h"

#include <cmath>

namespace emu
{
namespace
{
// The core's register map, kept apart from its driver's so that a wrong offset there shows against the board.
namespace pwm
{
constexpr std::uint32_t kControl = 0x00;
constexpr std::uint32_t kEnable = 1U << 0;
constexpr std::uint32_t kInvertPulse = 1U << 1;
constexpr std::uint32_t kIrqEnable = 1U << 2;
constexpr std::uint32_t kStatus = 0x04;
constexpr std::uint32_t kPeriodEnd = 1U << 0;
constexpr std::uint32_t kPeriod = 0x08;  // clock cycles
constexpr std::uint32_t kDuty = 0x0C;    // clock cycles
constexpr std::uint32_t kId = 0x10;
constexpr std::uint32_t kIdValue = 0x50574D01;
}  // namespace pwm
}  // namespace

tcPwmModel::tcPwmModel(tcFpgaSpace& aSpace, tcBoardContext& aContext, double aClockMHz)
    : mSpace(aSpace),
      mContext(aContext),
      mPulseSignal(aContext.timeline().addSignal("FRAME_PULSE", 1, 0)),
      mClockMHz(aClockMHz)
{
    mSpace.addRegion(kBase, 4096);
    mSpace.write32(kBase + pwm::kId, pwm::kIdValue);
}

tcFpgaModel::teAccess tcPwmModel::access(std::uint32_t aOffset) const
{
    if (aOffset == pwm::kId)
    {
        return teAccess::eeReadOnly;
    }
    return aOffset < pwm::kId && aOffset % 4 == 0 ? teAccess::eeReadWrite : teAccess::eeNone;
}

double tcPwmModel::periodUs() const { return static_cast<double>(mPeriodCycles) / mClockMHz; }

std::int64_t tcPwmModel::periodStartUs(std::uint64_t aIndex) const
{
    return mStartUs + static_cast<std::int64_t>(std::ceil(static_cast<double>(aIndex) * periodUs()));
}

double tcPwmModel::dutyUs() const { return static_cast<double>(mDutyCycles) / mClockMHz; }

std::int64_t tcPwmModel::pulseStartUs(std::uint64_t aIndex) const
{
    return mStartUs + static_cast<std::int64_t>(std::ceil(static_cast<double>(aIndex + 1) * periodUs() - dutyUs()));
}

void tcPwmModel::periodsEnded(std::uint32_t aControl, std::uint64_t aEnds)
{
    if (aEnds == 0)
    {
        return;
    }
    mPeriods += aEnds;
    if ((aControl & pwm::kIrqEnable) != 0)
    {
        mSpace.write32(kBase + pwm::kStatus, mSpace.read32(kBase + pwm::kStatus) | pwm::kPeriodEnd);
        if (mLineEnabled)
        {
            deliver();
        }
    }
}

void tcPwmModel::settle(std::int64_t aNowUs)
{
    const std::uint32_t control = mSpace.read32(kBase + pwm::kControl);
    const std::uint32_t period = mSpace.read32(kBase + pwm::kPeriod);
    const bool enabled = (control & pwm::kEnable) != 0 && period != 0;
    mDutyCycles = mSpace.read32(kBase + pwm::kDuty);
    bool high = false;
    if (!enabled)
    {
        mRunning = false;
    }
    else if (!mRunning)
    {
        mRunning = true;
        mStartUs = aNowUs;
        mPeriodCycles = period;
        mPeriodsSinceStart = 0;
    }
    else
    {
        // A period written while the core runs is latched where the running period ends, so that a new frame
        // interval never cuts a frame short.
        const std::int64_t periodEnd = periodStartUs(mPeriodsSinceStart + 1);
        if (period != mPeriodCycles && aNowUs >= periodEnd)
        {
            periodsEnded(control, 1);
            mStartUs = periodEnd;
            mPeriodCycles = period;
            mPeriodsSinceStart = 0;
        }
        const auto ends = static_cast<std::uint64_t>(std::floor(static_cast<double>(aNowUs - mStartUs) / periodUs()));
        if (ends > mPeriodsSinceStart)
        {
            periodsEnded(control, ends - mPeriodsSinceStart);
            mPeriodsSinceStart = ends;
        }
        // The pulse is the period's last duty time: it ends with the period, where the interrupt comes.
        high = mDutyCycles != 0 && aNowUs >= pulseStartUs(mPeriodsSinceStart);
    }
    if (mStatusPosted && aNowUs > mStatusPostedUs)
    {
        mStatusPosted = false;
    }
    mStatusSeen = mSpace.read32(kBase + pwm::kStatus);
    // The interrupt controller takes a level that is up while the line is enabled; it is delivered even when the
    // level drops again before the handler runs.
    if (!mLineEnabled)
    {
        mDeliveryUs = kNever;
    }
    else if (mDeliveryUs == kNever && interruptLevel())
    {
        mDeliveryUs = aNowUs + kDeliveryLatencyUs;
    }
    else if (mDeliveryUs != kNever && aNowUs >= mDeliveryUs)
    {
        deliver();
    }
    const int level = (high ? 1 : 0) ^ ((control & pwm::kInvertPulse) != 0 ? 1 : 0);
    if (level != mPulseLevel)
    {
        mPulseLevel = level;
        mContext.timeline().record(aNowUs, mPulseSignal, static_cast<std::uint64_t>(level));
        if (mOutput)
        {
            mOutput(level);
        }
    }
}

bool tcPwmModel::interruptLevel() const
{
    const std::uint32_t status = mStatusPosted ? mStatusBeforePost : mSpace.read32(kBase + pwm::kStatus);
    return (status & pwm::kPeriodEnd) != 0 && (mSpace.read32(kBase + pwm::kControl) & pwm::kIrqEnable) != 0;
}

void tcPwmModel::deliver()
{
    // The kernel's handler masks the line until the program enables it again.
    ++mCount;
    mPending = true;
    mLineEnabled = false;
    mDeliveryUs = kNever;
}

void tcPwmModel::written(std::uint32_t aOffset, std::uint32_t /*aValue*/)
{
    if (aOffset == pwm::kStatus && !mStatusPosted)
    {
        mStatusPosted = true;
        mStatusPostedUs = mContext.nowUs();
        mStatusBeforePost = mStatusSeen;
    }
}

void tcPwmModel::enableLine(bool aEnable)
{
    mLineEnabled = aEnable;
    mContext.settle();
}

std::int64_t tcPwmModel::nextChangeUs() const
{
    std::int64_t next = mDeliveryUs;
    if (mRunning)
    {
        const std::int64_t pulseStart = pulseStartUs(mPeriodsSinceStart);
        const std::int64_t edge = pulseStart > mContext.nowUs() ? pulseStart : periodStartUs(mPeriodsSinceStart + 1);
        next = next == kNever || edge < next ? edge : next;
    }
    return next;
}

std::int64_t tcPwmModel::nextInterruptUs() const
{
    if (mDeliveryUs != kNever)
    {
        return mDeliveryUs;
    }
    const std::uint32_t control = mSpace.read32(kBase + pwm::kControl);
    if (!mRunning || !mLineEnabled || (control & pwm::kIrqEnable) == 0)
    {
        return -1;
    }
    return periodStartUs(mPeriodsSinceStart + 1);
}

std::uint32_t tcPwmModel::takeCount()
{
    mPending = false;
    return mCount;
}

}  // namespace emu
