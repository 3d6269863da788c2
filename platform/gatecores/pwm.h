// tcPwm: driver of the frame-pacing PWM core, registers through /dev/mem and its interrupt through a UIO device.
#pragma once

#include "sys/core_window.h"

#include <chrono>
#include <cstdint>
#include <string>

class tcPwm
{
public:
    // aBase: physical address of the core; aClockMHz: the core's clock; aInterruptDevice: its UIO node; aSystem:
    // what both are reached through, which must outlive the core.
    tcPwm(unsigned aBase, double aClockMHz, std::string aInterruptDevice,
          platform::tcSystem& aSystem = platform::sys());
    ~tcPwm();
    tcPwm(const tcPwm&) = delete;
    tcPwm& operator=(const tcPwm&) = delete;

    // The registers are mapped, the core identifies itself and its UIO device is open.
    bool initialized() const;
    void setInvertPulse(bool aInvert);
    // Throws std::runtime_error for a period the core cannot hold (below one clock cycle, or more cycles than its
    // 32-bit counter holds) or not longer than the duty time; the register is then left unchanged.
    void setPeriodTime(std::chrono::microseconds aPeriod);
    // The longest period the core's 32-bit counter holds at its clock, in whole microseconds.
    std::chrono::microseconds longestPeriod() const;
    // Throws std::runtime_error for a negative duty time or one not shorter than the period.
    void setDutyTime(std::chrono::microseconds aDuty);
    void enableCore(bool aEnable);
    // aCore: the core raises its interrupt at the end of each period; aLine: the UIO device passes it on.
    void enableInterrupts(bool aCore, bool aLine);
    // Waits up to aTimeout for the interrupt, acknowledges it and enables the line again: 1 when it came,
    // 0 after the time-out, -1 on failure (logged in perror's form). A time-out of 0 takes a pending one only.
    int waitForInterrupt(std::chrono::microseconds aTimeout);
    void dumpRegisters();

private:
    std::uint32_t cycles(std::chrono::microseconds aTime, const char* apWhat) const;
    // Clears the period-end status and waits until the clear has reached the core.
    void clearStatus();

    platform::tcSystem& mSystem;
    platform::tcCoreWindow mWindow;
    double mClockMHz;
    std::string mInterruptDevice;
    int mInterrupt;
};
