// tcTimingCoreWindow: the mapped register window through which the timing-generator driver reaches its core.
#pragma once

#include <cstdint>

// The narrowest view of a core that a driver needs: 32-bit register reads and writes in program order, and a
// wait for the hardware to settle. A window that could not be mapped is not usable and must not be accessed.
class tcTimingCoreWindow
{
public:
    virtual ~tcTimingCoreWindow() = default;

    virtual bool usable() const = 0;
    virtual std::uint32_t read(std::uint32_t aRegister) = 0;
    virtual void write(std::uint32_t aRegister, std::uint32_t aValue) = 0;
    virtual void wait(std::uint32_t aMicroseconds) = 0;
};
