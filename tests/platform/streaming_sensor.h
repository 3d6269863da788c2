// Test helper: the sensor powered, out of reset, clocked and streaming (PWM core running) through the seam, as
// the board's bring-up leaves it before the frame controller trains the link.
#pragma once

#include "gatecores/core_registers.h"
#include "logsink/log.h"
#include "sys/core_window.h"
#include "emulator/spi_sensor_model.h"
#include "sys/system.h"

#include <cstdint>

class tcStreamingSensor
{
public:
    static constexpr std::uint64_t kPwmBase = 0xFF211000;
    static constexpr std::uint32_t kPeriodCycles = 45 * 106713;

    // The PWM window logs a failed mapping under the test's aCategory.
    explicit tcStreamingSensor(const platform::tcLogCategory& aCategory)
        : mPwm(kPwmBase, 4096, aCategory)
    {
        platform::tcSystem& system = platform::sys();
        system.gpioRequestOutput(system.gpioFind("XRESET"), 1);
        system.gpioRequestOutput(system.gpioFind("MCLK_ENABLE"), 1);
        system.usleep(emu::tcSpiSensorModel::kClockSettleUs);
        mPwm.write(gatecores::pwm::kPeriod, kPeriodCycles);
        mPwm.write(gatecores::pwm::kControl, gatecores::pwm::kEnable);
    }
    void stopFrames() { mPwm.write(gatecores::pwm::kControl, 0); }

private:
    tcCoreWindow mPwm;
};
