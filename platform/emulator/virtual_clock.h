// emu::advancedClock: the emulated board's virtual clock moved on, within the limit every model's deadline fits.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace emu
{

// The virtual clock stays below 2^62 µs (146000 years), so that the models' deadlines (now plus a wait) cannot
// overflow.
constexpr std::int64_t kClockLimitUs = std::int64_t{1} << 62;

// aNowUs moved on by aMicroseconds (not negative). A move that would reach the limit is refused wherever it comes
// from (a script's advance, a driver's sleep or wait), with std::overflow_error, and the clock stays.
inline std::int64_t advancedClock(std::int64_t aNowUs, std::int64_t aMicroseconds)
{
    if (aMicroseconds >= kClockLimitUs - aNowUs)
    {
        throw std::overflow_error("virtual time would pass its limit of 2^62 microseconds");
    }
    return aNowUs + aMicroseconds;
}

}  // namespace emu
