// Where the board and FPGA tests look on the frame controller: its address, register offsets and bits.
// Written down here apart from the driver's constants, so that a wrong constant in the driver fails a test.
#pragma once

#include <cstdint>

namespace frame_ctrl_map
{

constexpr std::uint64_t kBase = 0xFF212000;

// Registers, as byte offsets from the core's address.
constexpr std::uint32_t kControl = 0x000;
constexpr std::uint32_t kStatus = 0x004;
constexpr std::uint32_t kLaneInversion = 0x008;
constexpr std::uint32_t kIrqFlags = 0x010;
constexpr std::uint32_t kIrqMask = 0x014;
constexpr std::uint32_t kResolution = 0x018;   // image height in the upper half, width in the lower
constexpr std::uint32_t kBlankOffset = 0x01C;  // vertical blanking in the upper half, horizontal in the lower
constexpr std::uint32_t kWriteFaults = 0x020;
constexpr std::uint32_t kRoiOrigin = 0x024;  // first row in the upper half, first column in the lower
constexpr std::uint32_t kDpaReset = 0x028;
constexpr std::uint32_t kDpaFifoReset = 0x02C;
constexpr std::uint32_t kDpaHold = 0x030;
constexpr std::uint32_t kDpaLock = 0x034;
constexpr std::uint32_t kIndexSync = 0x038;
constexpr std::uint32_t kFrameTimestamp = 0x03C;
constexpr std::uint32_t kBiasSubtract = 0x040;
constexpr std::uint32_t kCoreId = 0x200;
constexpr std::uint32_t kCoreRev = 0x204;
constexpr std::uint32_t kCoreCaps = 0x208;

// Bits.
constexpr std::uint32_t kEnable = 1U << 31;      // control
constexpr std::uint32_t kLocked = 1U << 0;       // status
constexpr std::uint32_t kAligned = 1U << 1;      // status
constexpr std::uint32_t kAllLanes = 0x0FFFFFFF;  // one bit per lane in the lane and DPA registers
constexpr std::uint32_t kBiasOn = 1U << 31;      // bias subtract: subtraction on; bits 10..0 the value

// A register of two 16-bit halves (resolution, blank offset, region origin).
constexpr std::uint32_t halves(std::uint32_t aUpper, std::uint32_t aLower) { return aUpper << 16 | aLower; }

// The link's failures (enableCore), as the board's initialize() answers them.
constexpr int kPllNotLocked = -1;
constexpr int kLanesNotLocked = -2;
constexpr int kWordsNotAligned = -1;

}  // namespace frame_ctrl_map
