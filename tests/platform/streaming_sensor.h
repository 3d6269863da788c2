// Test helper: the sensor powered, out of reset, clocked and streaming (PWM core running) through the seam, with
// the link's PLL locked to it, as the board's bring-up leaves it before the frame controller trains the link.
#pragma once

#include "emulator/frame_controller_model.h"
#include "emulator/spi_sensor_model.h"
#include "logsink/log.h"
#include "sys/core_window.h"
#include "sys/system.h"
#include "tests/platform/gatecores_map.h"

#include <cstdint>

class tcStreamingSensor
{
public:
    static constexpr std::uint32_t kPeriodCycles = gatecores_map::pwm::kCyclesPerUs * 106713;

    // The PWM window logs a failed mapping under the test's aCategory.
    explicit tcStreamingSensor(const platform::tcLogCategory& aCategory)
        : mPwm(platform::sys(), gatecores_map::pwm::kBase, 4096, aCategory)
    {
        platform::tcSystem& system = platform::sys();
        // Held in reset with the clock off since power-on, as long as a reset needs; then released and clocked.
        system.usleep(emu::tcSpiSensorModel::kMinResetUs);
        system.gpioRequestOutput(system.gpioFind("XRESET"), 1);
        system.gpioRequestOutput(system.gpioFind("MCLK_ENABLE"), 1);
        system.usleep(emu::tcSpiSensorModel::kClockSettleUs + emu::tcFrameControllerModel::kPllLockUs);
        mPwm.write(gatecores_map::pwm::kPeriod, kPeriodCycles);
        mPwm.write(gatecores_map::pwm::kControl, gatecores_map::pwm::kEnable);
    }
    void stopFrames() { mPwm.write(gatecores_map::pwm::kControl, 0); }

private:
    platform::tcCoreWindow mPwm;
};
