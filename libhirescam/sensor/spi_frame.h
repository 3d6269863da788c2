// The 120MXS register-write frame: 5 bytes carrying an 11-bit address and a 28-bit value.
#pragma once

#include <array>
#include <cstdint>

namespace sensor120mxs
{

constexpr std::uint8_t kWriteBit = 0x80;

// Address bit 11 falls on the write bit; address bits 15..12 and value bits 31..28 are not sent.
constexpr std::array<std::uint8_t, 5> registerWriteFrame(std::uint16_t aAddress, std::uint32_t aValue)
{
    return {static_cast<std::uint8_t>(kWriteBit | (aAddress >> 4)),
            static_cast<std::uint8_t>((aAddress << 4) | ((aValue >> 24) & 0x0F)),
            static_cast<std::uint8_t>(aValue >> 16), static_cast<std::uint8_t>(aValue >> 8),
            static_cast<std::uint8_t>(aValue)};
}

}  // namespace sensor120mxs
