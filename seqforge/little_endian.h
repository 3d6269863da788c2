// Little-endian 16- and 32-bit values in byte buffers of any alignment, composed byte by byte.
#pragma once

#include <cstdint>

inline std::uint16_t ReadLittleEndian16(const std::uint8_t* aBytes)
{
    // aBytes[1] is promoted to int before the shift; bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(aBytes[0] | (aBytes[1] << 8));
}

inline std::uint32_t ReadLittleEndian32(const std::uint8_t* aBytes)
{
    // Each byte is widened to 32 bits before shifting, so the top byte's shift by 24 cannot
    // overflow a signed int.
    return static_cast<std::uint32_t>(aBytes[0]) | (static_cast<std::uint32_t>(aBytes[1]) << 8) |
           (static_cast<std::uint32_t>(aBytes[2]) << 16) | (static_cast<std::uint32_t>(aBytes[3]) << 24);
}

inline void WriteLittleEndian16(std::uint8_t* aBytes, std::uint16_t aValue)
{
    aBytes[0] = static_cast<std::uint8_t>(aValue);
    aBytes[1] = static_cast<std::uint8_t>(aValue >> 8);
}

inline void WriteLittleEndian32(std::uint8_t* aBytes, std::uint32_t aValue)
{
    for (int i = 0; i < 4; ++i)
    {
        // Byte i receives bits 8i to 8i+7, lowest first.
        aBytes[i] = static_cast<std::uint8_t>(aValue >> (8 * i));
    }
}
