// emu::addIdentifiedCores: the FPGA cores whose registers are plain memory with identification words preset.
#pragma once

#include "emulator/fpga_space.h"

#include <cstdint>

namespace emu
{

struct tsCoreAddresses
{
    static constexpr std::uint64_t kSystemId = 0xFF200000;
    static constexpr std::uint64_t kPll = 0xFF204000;
    static constexpr std::uint64_t kBadPixelCore = 0xFF215000;
    static constexpr std::uint64_t kBadPixelReader = 0xFF216000;
    static constexpr std::uint64_t kPixelShift = 0xFF217000;
    static constexpr std::uint64_t kBadPixelRegion = 0xFF219000;
    static constexpr std::uint64_t kBadPixelMap = 0x12000000;
    // System identification words and the PLL's status register (0xC0: bit 0 locked) at start.
    static constexpr std::uint32_t kSystemIdWord0 = 0x00000001;
    static constexpr std::uint32_t kSystemIdWord1 = 0x20261215;
    static constexpr std::uint32_t kPllStatusOffset = 0x300;
    static constexpr std::uint32_t kPllStatus = 0x00000001;
};

// System identification, PLL, pixel-shift and bad-pixel windows and the bad-pixel map memory.
void addIdentifiedCores(tcFpgaSpace& aSpace);

}  // namespace emu
