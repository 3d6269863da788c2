// tcPwm: times are converted to core clock cycles; the UIO device's count read acknowledges an interrupt.
#include "gatecores/pwm.h"

#include "gatecores/core_registers.h"
#include "logsink/log.h"
#include "sys/system.h"

#include <fcntl.h>
#include <poll.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace pwm = gatecores::pwm;

namespace
{

LOG_DEFINE_CATEGORY(Pwm)

}  // namespace

tcPwm::tcPwm(unsigned aBase, double aClockMHz, std::string aInterruptDevice)
    : mWindow(aBase, pwm::kId + 4, logCategoryPwm()),
      mClockMHz(aClockMHz),
      mInterruptDevice(std::move(aInterruptDevice)),
      mInterrupt(-1)
{
    mInterrupt = platform::sys().open(mInterruptDevice.c_str(), O_RDWR);
    if (mInterrupt < 0)
    {
        platform::logSystemError(logCategoryPwm(), mInterruptDevice.c_str());
    }
}

tcPwm::~tcPwm()
{
    if (mInterrupt >= 0)
    {
        platform::sys().close(mInterrupt);
    }
}

bool tcPwm::initialized() const { return mWindow.ok() && mInterrupt >= 0 && mWindow.read(pwm::kId) == pwm::kIdValue; }

void tcPwm::setInvertPulse(bool aInvert) { mWindow.setBits(pwm::kControl, pwm::kInvertPulse, aInvert); }

std::uint32_t tcPwm::cycles(std::chrono::microseconds aTime, const char* apWhat) const
{
    const double cycles = std::round(static_cast<double>(aTime.count()) * mClockMHz);
    const double limit = static_cast<double>(UINT32_MAX);
    if (cycles < 0.0 || cycles > limit)
    {
        std::ostringstream message;
        message << "tcPwm: " << apWhat << " of " << aTime.count() << " us does not fit the core (0 to "
                << static_cast<long long>(limit / mClockMHz) << " us at " << mClockMHz << " MHz)";
        throw std::runtime_error(message.str());
    }
    return static_cast<std::uint32_t>(cycles);
}

void tcPwm::setPeriodTime(std::chrono::microseconds aPeriod)
{
    const std::uint32_t period = cycles(aPeriod, "period");
    if (period == 0 || period <= mWindow.read(pwm::kDuty))
    {
        std::ostringstream message;
        message << "tcPwm: period of " << aPeriod.count() << " us is not longer than the pulse ("
                << mWindow.read(pwm::kDuty) << " cycles)";
        throw std::runtime_error(message.str());
    }
    mWindow.write(pwm::kPeriod, period);
}

void tcPwm::setDutyTime(std::chrono::microseconds aDuty)
{
    const std::uint32_t duty = cycles(aDuty, "duty time");
    if (duty >= mWindow.read(pwm::kPeriod))
    {
        std::ostringstream message;
        message << "tcPwm: duty time of " << aDuty.count() << " us is not shorter than the period ("
                << mWindow.read(pwm::kPeriod) << " cycles)";
        throw std::runtime_error(message.str());
    }
    mWindow.write(pwm::kDuty, duty);
}

void tcPwm::enableCore(bool aEnable) { mWindow.setBits(pwm::kControl, pwm::kEnable, aEnable); }

void tcPwm::enableInterrupts(bool aCore, bool aLine)
{
    mWindow.setBits(pwm::kControl, pwm::kIrqEnable, aCore);
    const std::uint32_t enable = aLine ? 1 : 0;
    if (platform::sys().write(mInterrupt, &enable, sizeof enable) != sizeof enable)
    {
        platform::logSystemError(logCategoryPwm(), mInterruptDevice.c_str());
    }
}

int tcPwm::waitForInterrupt(std::chrono::microseconds aTimeout)
{
    platform::tcSystem& system = platform::sys();
    pollfd interrupt{mInterrupt, POLLIN, 0};
    // poll counts milliseconds: round up so the wait is never shorter than asked.
    const auto timeoutMs = static_cast<int>((aTimeout.count() + 999) / 1000);
    const int ready = system.poll(&interrupt, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (ready <= 0)
    {
        if (ready < 0)
        {
            platform::logSystemError(logCategoryPwm(), mInterruptDevice.c_str());
        }
        return ready;
    }
    std::uint32_t count = 0;
    const std::uint32_t enable = 1;
    if (system.read(mInterrupt, &count, sizeof count) != sizeof count)
    {
        platform::logSystemError(logCategoryPwm(), mInterruptDevice.c_str());
        return -1;
    }
    mWindow.setBits(pwm::kStatus, pwm::kPeriodEnd, false);
    if (system.write(mInterrupt, &enable, sizeof enable) != sizeof enable)
    {
        platform::logSystemError(logCategoryPwm(), mInterruptDevice.c_str());
        return -1;
    }
    return 1;
}

void tcPwm::dumpRegisters()
{
    LOG(Pwm, Debug) << "PWM register dump\n";
    LOG(Pwm, Debug) << std::hex << "Control:\t0x" << mWindow.read(pwm::kControl) << '\n';
    LOG(Pwm, Debug) << std::hex << "Status:\t0x" << mWindow.read(pwm::kStatus) << '\n';
    LOG(Pwm, Debug) << std::hex << "Period:\t0x" << mWindow.read(pwm::kPeriod) << '\n';
    LOG(Pwm, Debug) << std::hex << "Duty:\t0x" << mWindow.read(pwm::kDuty) << '\n';
}
