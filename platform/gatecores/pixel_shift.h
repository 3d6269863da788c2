// tcPixelShift: driver of the pixel pipeline's pixel-shift core.
#pragma once

#include "sys/core_window.h"

class tcPixelShift
{
public:
    enum teShiftDirection
    {
        eeShiftLeft = 0,
        eeShiftRight = 1,
    };

    // The registers are reached through aSystem, which must outlive the core.
    explicit tcPixelShift(unsigned aBase, platform::tcSystem& aSystem = platform::sys());

    // The registers are mapped and the core identifies itself.
    bool initialized() const;
    // true holds the core in reset.
    void reset(bool aReset);
    // Shifts each pixel by 0 to 15 bits; a larger amount is refused (false) and changes nothing.
    bool setShift(teShiftDirection aDirection, unsigned char aAmount);

private:
    platform::tcCoreWindow mWindow;
};
