// tcPwm: times are converted to core clock cycles; the UIO device's count read acknowledges an interrupt.
#include "gatecores/pwm.h"

#include "gatecores/core_registers.h"
#include "logsink/log.h"
#include "sys/system.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace pwm = gatecores::pwm;

namespace
{

LOG_DEFINE_CATEGORY(Pwm)

// The sysfs name of the core's UIO device: uio_pdrv_genirq names it after its device-tree node ("pwm@ff211000").
constexpr const char* kUioName = "pwm";
// UIO devices are numbered in probe order from 0, without gaps unless one was unbound.
constexpr int kUioDevicesSearched = 16;

// The sysfs name of /dev/uio<aNumber>, without its newline; "" when there is no such device.
std::string uioName(platform::tcSystem& aSystem, int aNumber)
{
    const std::string path = "/sys/class/uio/uio" + std::to_string(aNumber) + "/name";
    const int descriptor = aSystem.open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
    {
        return {};
    }
    char text[64] = {};
    const ssize_t length = aSystem.read(descriptor, text, sizeof text - 1);
    aSystem.close(descriptor);
    std::string name(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    return name.substr(0, name.find('\n'));
}

// The UIO device named kUioName: probe order decides the numbers, so the given path is only the default.
std::string interruptDevice(platform::tcSystem& aSystem, const std::string& aDefault)
{
    for (int number = 0; number < kUioDevicesSearched; ++number)
    {
        const std::string name = uioName(aSystem, number);
        if (name == kUioName)
        {
            return "/dev/uio" + std::to_string(number);
        }
        if (name.empty())
        {
            break;
        }
    }
    LOG(Pwm, Warning) << "tcPwm: no UIO device named \"" << kUioName << "\" in /sys/class/uio (is uio_pdrv_genirq "
                      << "loaded with of_id set to the core's compatible?): waiting on " << aDefault << '\n';
    return aDefault;
}

}  // namespace

// The interrupt device by value, as the core library's interface gives it to its callers.
tcPwm::tcPwm(unsigned aBase, double aClockMHz,
             std::string aInterruptDevice,  // NOLINT(performance-unnecessary-value-param)
             platform::tcSystem& aSystem)
    : mSystem(aSystem),
      mWindow(aSystem, aBase, pwm::kId + 4, logCategoryPwm()),
      mClockMHz(aClockMHz),
      mInterruptDevice(interruptDevice(aSystem, aInterruptDevice)),
      mInterrupt(-1)
{
    mInterrupt = mSystem.open(mInterruptDevice.c_str(), O_RDWR);
    if (mInterrupt < 0)
    {
        platform::logSystemError(logCategoryPwm(), mInterruptDevice.c_str());
    }
}

tcPwm::~tcPwm()
{
    if (mInterrupt >= 0)
    {
        mSystem.close(mInterrupt);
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
                << longestPeriod().count() << " us at " << mClockMHz << " MHz)";
        throw std::runtime_error(message.str());
    }
    return static_cast<std::uint32_t>(cycles);
}

std::chrono::microseconds tcPwm::longestPeriod() const
{
    return std::chrono::microseconds{static_cast<std::int64_t>(static_cast<double>(UINT32_MAX) / mClockMHz)};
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

void tcPwm::clearStatus()
{
    mWindow.setBits(pwm::kStatus, pwm::kPeriodEnd, false);
    // Read back: the write is posted, and the line must not be enabled again before it has landed in the core.
    mWindow.read(pwm::kStatus);
}

void tcPwm::enableCore(bool aEnable) { mWindow.setBits(pwm::kControl, pwm::kEnable, aEnable); }

void tcPwm::enableInterrupts(bool aCore, bool aLine)
{
    if (aCore)
    {
        // The interrupt is status AND enable: a period end left over from an earlier run would fire at once.
        clearStatus();
    }
    mWindow.setBits(pwm::kControl, pwm::kIrqEnable, aCore);
    const std::uint32_t enable = aLine ? 1 : 0;
    if (mSystem.write(mInterrupt, &enable, sizeof enable) != sizeof enable)
    {
        platform::logSystemError(logCategoryPwm(), mInterruptDevice.c_str());
    }
}

int tcPwm::waitForInterrupt(std::chrono::microseconds aTimeout)
{
    platform::tcSystem& system = mSystem;
    pollfd interrupt{mInterrupt, POLLIN, 0};
    // A signal that interrupts the poll (the framework may install handlers) leaves it waiting for the time left.
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    std::chrono::microseconds left = aTimeout;
    // poll counts milliseconds: round up so the wait is never shorter than asked.
    const auto milliseconds = [](std::chrono::microseconds aTime)
    { return static_cast<int>((std::max<std::int64_t>(aTime.count(), 0) + 999) / 1000); };
    int ready = 0;
    while ((ready = system.poll(&interrupt, 1, milliseconds(left))) < 0 && errno == EINTR)
    {
        left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    }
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
    clearStatus();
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
