// tsField: a right-aligned bit field of a 120MXS register, passed whole to the field reads and writes.
#pragma once

#include <cstdint>

namespace sensor120mxs
{

struct tsField
{
    std::uint16_t address;
    std::uint32_t mask;
    std::uint8_t shift;
};

}  // namespace sensor120mxs
