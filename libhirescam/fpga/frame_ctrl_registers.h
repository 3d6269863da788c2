// Register offsets and bits of the frame controller core, grouped by function.
#pragma once

#include <cstdint>

namespace frame_ctrl
{

// The window: 64 control registers; its page also holds the identification registers.
constexpr std::uint32_t kRegisterCount = 64;

// Core control and link status.
constexpr std::uint32_t kControl = 0x000;
constexpr std::uint32_t kCoreEnable = 1U << 31;
constexpr std::uint32_t kStatus = 0x004;
constexpr std::uint32_t kLocked = 1U << 0;
constexpr std::uint32_t kAligned = 1U << 1;

// Lanes: one bit per LVDS lane, 28 lanes.
constexpr std::uint32_t kAllLanes = 0x0FFFFFFF;
constexpr std::uint32_t kLaneInversion = 0x008;
constexpr std::uint32_t kDpaReset = 0x028;
constexpr std::uint32_t kDpaFifoReset = 0x02C;
constexpr std::uint32_t kDpaHold = 0x030;
constexpr std::uint32_t kDpaLock = 0x034;

// Interrupts and faults.
constexpr std::uint32_t kIrqFlags = 0x010;
constexpr std::uint32_t kIrqMask = 0x014;
constexpr std::uint32_t kWriteFaults = 0x020;

// Framing: each register holds two 16-bit halves.
constexpr std::uint32_t kResolution = 0x018;
constexpr std::uint32_t kBlankOffset = 0x01C;
constexpr std::uint32_t kRoiOrigin = 0x024;
constexpr std::uint32_t kIndexSync = 0x038;
constexpr std::uint32_t kFrameTimestamp = 0x03C;
constexpr std::uint32_t kBiasSubtract = 0x040;

// Identification.
constexpr std::uint32_t kCoreId = 0x200;
constexpr std::uint32_t kCoreRev = 0x204;
constexpr std::uint32_t kCoreCaps = 0x208;

}  // namespace frame_ctrl
