// tcDevMemTimingCoreWindow: the timing-generator core's register window mapped from physical memory through /dev/mem.
#pragma once

#include <cstdint>

#include "timing_core_window.h"

class tcDevMemTimingCoreWindow final : public tcTimingCoreWindow
{
public:
    // Maps the page-aligned window that holds the core's 128 registers at physical address aAddress. The device
    // node is "/dev/mem" on the board; any file that can be mapped serves as well.
    explicit tcDevMemTimingCoreWindow(uint32_t aAddress, const char* apDevice = "/dev/mem");
    ~tcDevMemTimingCoreWindow() override;
    tcDevMemTimingCoreWindow(const tcDevMemTimingCoreWindow&) = delete;
    tcDevMemTimingCoreWindow& operator=(const tcDevMemTimingCoreWindow&) = delete;

    bool usable() const override { return mUsable; }
    uint32_t read(uint32_t aRegister) override { return mRegisters[aRegister]; }
    void write(uint32_t aRegister, uint32_t aValue) override { mRegisters[aRegister] = aValue; }
    void wait(uint32_t aMicroseconds) override;

private:
    volatile uint32_t* mRegisters = nullptr;  // register 0 of the core, inside the mapping
    void* mMapping = nullptr;                 // where the window starts in this process
    uint32_t mWindowLength = 0;               // unmapped with exactly the length mapped
    bool mUsable = false;
};
