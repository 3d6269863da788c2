// Register maps of the platform's FPGA cores (docs/platform-cores.md): byte offsets, bits and identification words.
#pragma once

#include <cstdint>

namespace gatecores
{

// Frame-pacing PWM core: one page. Each period starts with a pulse of the duty length.
namespace pwm
{
constexpr std::uint32_t kControl = 0x00;
constexpr std::uint32_t kEnable = 1U << 0;
constexpr std::uint32_t kInvertPulse = 1U << 1;
constexpr std::uint32_t kIrqEnable = 1U << 2;  // interrupt at the end of each period
constexpr std::uint32_t kStatus = 0x04;
constexpr std::uint32_t kPeriodEnd = 1U << 0;  // set by the core, cleared by writing 0
constexpr std::uint32_t kPeriod = 0x08;        // period in core clock cycles, 1 and up
constexpr std::uint32_t kDuty = 0x0C;          // pulse length in core clock cycles, below the period
constexpr std::uint32_t kId = 0x10;
constexpr std::uint32_t kIdValue = 0x50574D01;  // "PWM", version 1
}  // namespace pwm

// Pixel-shift core: one page; shifts each pixel value by 0 to 15 bits.
namespace pixel_shift
{
constexpr std::uint32_t kControl = 0x00;
constexpr std::uint32_t kReset = 1U << 0;
constexpr std::uint32_t kShift = 0x04;
constexpr std::uint32_t kAmountMask = 0x0F;  // bits 3..0
constexpr std::uint32_t kRight = 1U << 8;    // 0 shifts left
constexpr std::uint32_t kId = 0x08;
constexpr std::uint32_t kIdValue = 0x50534801;  // "PSH", version 1
constexpr unsigned kMaxAmount = 15;
}  // namespace pixel_shift

// Bad-pixel replacement: three register pages (core, map reader, region) and the map memory the reader walks.
namespace bad_pixel
{
// Core page.
constexpr std::uint32_t kControl = 0x00;
constexpr std::uint32_t kReset = 1U << 0;
constexpr std::uint32_t kOn = 1U << 1;          // replacement active
constexpr std::uint32_t kColor = 1U << 2;       // replace from same-colour neighbours two columns away
constexpr std::uint32_t kMapDisplay = 1U << 3;  // mark the mapped pixels instead of replacing them
constexpr std::uint32_t kStatus = 0x04;
constexpr std::uint32_t kReady = 1U << 0;
constexpr std::uint32_t kId = 0x08;
constexpr std::uint32_t kIdValue = 0x42505201;  // "BPR", version 1
// Map-reader page.
constexpr std::uint32_t kMapAddress = 0x00;  // physical address of the map memory
constexpr std::uint32_t kMapCount = 0x04;    // entries in the map
constexpr std::uint32_t kReaderId = 0x08;
constexpr std::uint32_t kReaderIdValue = 0x42504D01;  // "BPM", version 1
// Region page: the readout window, so that full-array map entries meet the right pixels.
constexpr std::uint32_t kOrigin = 0x00;  // first row << 16 | first column
constexpr std::uint32_t kSize = 0x04;    // height << 16 | width
// Map memory: one word per bad pixel, row << 16 | column, in raster order without repeats.
constexpr std::uint32_t kMapCapacity = 4096;
}  // namespace bad_pixel

}  // namespace gatecores
