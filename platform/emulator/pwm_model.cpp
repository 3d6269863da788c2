// emu::tcPwmModel: a period or enable change restarts the count, as the core's counter restarts.
#include "pwm_model.h"

#include "core_registers.h"

#include <cmath>

namespace emu
{

namespace pwm = gatecores::pwm;

tcPwmModel::tcPwmModel(tcFpgaSpace& aSpace, double aClockMHz)
    : mSpace(aSpace),
      mClockMHz(aClockMHz)
{
    mSpace.addRegion(kBase, 4096);
    mSpace.write32(kBase + pwm::kId, pwm::kIdValue);
}

double tcPwmModel::periodUs() const { return static_cast<double>(mPeriodCycles) / mClockMHz; }

void tcPwmModel::settle(std::int64_t aNowUs)
{
    const std::uint32_t control = mSpace.read32(kBase + pwm::kControl);
    const std::uint32_t period = mSpace.read32(kBase + pwm::kPeriod);
    const bool enabled = (control & pwm::kEnable) != 0 && period != 0;
    if (!enabled)
    {
        mRunning = false;
        return;
    }
    if (!mRunning || period != mPeriodCycles)
    {
        mRunning = true;
        mStartUs = aNowUs;
        mPeriodCycles = period;
        mPeriodsSinceStart = 0;
        return;
    }
    const auto ends = static_cast<std::uint64_t>(std::floor(static_cast<double>(aNowUs - mStartUs) / periodUs()));
    if (ends <= mPeriodsSinceStart)
    {
        return;
    }
    mPeriods += ends - mPeriodsSinceStart;
    mPeriodsSinceStart = ends;
    if ((control & pwm::kIrqEnable) == 0)
    {
        return;
    }
    mSpace.write32(kBase + pwm::kStatus, mSpace.read32(kBase + pwm::kStatus) | pwm::kPeriodEnd);
    if (mLineEnabled)
    {
        ++mCount;
        mPending = true;
        mLineEnabled = false;
    }
}

std::int64_t tcPwmModel::nextInterruptUs() const
{
    const std::uint32_t control = mSpace.read32(kBase + pwm::kControl);
    if (!mRunning || !mLineEnabled || (control & pwm::kIrqEnable) == 0)
    {
        return -1;
    }
    return mStartUs + static_cast<std::int64_t>(std::ceil(static_cast<double>(mPeriodsSinceStart + 1) * periodUs()));
}

std::uint32_t tcPwmModel::takeCount()
{
    mPending = false;
    return mCount;
}

}  // namespace emu
