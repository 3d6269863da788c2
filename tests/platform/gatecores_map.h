// Where the platform, board and FPGA tests look on the core library's FPGA cores: addresses, register offsets and
// bits. Written down here apart from the cores' drivers and the emulator's models, so that a wrong constant in either
// fails a test.
#pragma once

#include <cstdint>

namespace gatecores_map
{

// Frame-pacing PWM core: period and duty in clock cycles of the 45 MHz FPGA clock.
namespace pwm
{
constexpr std::uint64_t kBase = 0xFF211000;
constexpr std::uint32_t kControl = 0x00;
constexpr std::uint32_t kStatus = 0x04;
constexpr std::uint32_t kPeriod = 0x08;
constexpr std::uint32_t kDuty = 0x0C;
constexpr std::uint32_t kId = 0x10;
constexpr std::uint32_t kEnable = 1U << 0;       // control
constexpr std::uint32_t kInvertPulse = 1U << 1;  // control: the pulse is low
constexpr std::uint32_t kIrqEnable = 1U << 2;    // control
constexpr std::uint32_t kPeriodEnd = 1U << 0;    // status
constexpr std::uint32_t kCyclesPerUs = 45;
}  // namespace pwm

// Pixel-shift core: each pixel value shifted by 0 to 15 bits.
namespace pixel_shift
{
constexpr std::uint64_t kBase = 0xFF217000;
constexpr std::uint32_t kControl = 0x00;
constexpr std::uint32_t kShift = 0x04;  // bits 3..0 the amount, bit 8 right
constexpr std::uint32_t kId = 0x08;
constexpr std::uint32_t kReset = 1U << 0;       // control
constexpr std::uint32_t kShiftRight = 1U << 8;  // shift
}  // namespace pixel_shift

// Bad-pixel replacement: the core's page, the map reader's page, the region page and the map memory.
namespace bad_pixel
{
constexpr std::uint64_t kCore = 0xFF215000;
constexpr std::uint64_t kReader = 0xFF216000;
constexpr std::uint64_t kRegion = 0xFF219000;
constexpr std::uint64_t kMap = 0x12000000;
// Core page.
constexpr std::uint32_t kControl = 0x00;
constexpr std::uint32_t kStatus = 0x04;
constexpr std::uint32_t kReset = 1U << 0;       // control
constexpr std::uint32_t kReplace = 1U << 1;     // control: replacement on
constexpr std::uint32_t kColor = 1U << 2;       // control: neighbours two columns away
constexpr std::uint32_t kMapDisplay = 1U << 3;  // control: mark instead of replace
// Map-reader page.
constexpr std::uint32_t kMapAddress = 0x00;
constexpr std::uint32_t kMapCount = 0x04;
// Region page.
constexpr std::uint32_t kOrigin = 0x00;  // first row << 16 | first column
constexpr std::uint32_t kSize = 0x04;    // height << 16 | width
// The region page's words: rows in the upper half, columns in the lower.
constexpr std::uint32_t regionWord(std::uint32_t aRows, std::uint32_t aColumns) { return aRows << 16 | aColumns; }
// Map memory: one word per bad pixel.
constexpr std::uint32_t kMapCapacity = 4096;
}  // namespace bad_pixel

}  // namespace gatecores_map
