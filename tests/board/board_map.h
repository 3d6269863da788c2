// Where the board and FPGA tests look on the board itself: the FPGA's window, its identification and clock cores,
// and the board's register-file words. The frame controller, the sensor and the core library's cores (PWM, pixel
// shift, bad pixels: tests/platform/gatecores_map.h) have maps of their own beside this one.
// Written down here apart from the board's own constants, so that a wrong constant in the board fails a test.
#pragma once

#include <cstdint>

namespace board_map
{

// The FPGA's register window on the bus, which the cores below lie in.
constexpr std::uint64_t kFpgaWindow = 0xFF200000;
constexpr std::uint32_t kFpgaWindowLength = 0x18000;

// System identification core, first in the window: version, then date.
constexpr std::uint64_t kSysId = 0xFF200000;
constexpr std::uint64_t kSysIdDate = 0xFF200004;

// Clock generator, and its status register.
constexpr std::uint64_t kPll = 0xFF204000;
constexpr std::uint64_t kPllStatus = 0xFF204300;
constexpr std::uint32_t kPllLocked = 1U << 0;  // status

// initialize()'s result when FPGA cores are not ready: a bit for each.
constexpr int kSysIdMissing = 1 << 0;
constexpr int kFrameCtrlMissing = 1 << 1;
constexpr int kPwmMissing = 1 << 2;
constexpr int kPixelShiftMissing = 1 << 3;
constexpr int kBadPixelMissing = 1 << 4;
constexpr int kEveryCoreMissing = 0x1F;

// Register-file words.
constexpr std::uint32_t kIntervalWord = 0x3A000;
constexpr std::uint32_t kExposureWord = 0x3A004;
constexpr std::uint32_t kRegionHeightWord = 0x3A00C;
constexpr std::uint32_t kRegionFirstRowWord = 0x3A014;
constexpr std::uint32_t kPublishedConstantWord = 0x3A020;
constexpr std::uint32_t kVerticalBinningWord = 0x3A040;
constexpr std::uint32_t kReplacementWord = 0x3A070;
constexpr std::uint32_t kMapStateWord = 0x3A074;
constexpr std::uint32_t kExternalExposureWord = 0x3A200;
constexpr std::uint32_t kUnusedWord = 0x3B000;  // no observer handles it
constexpr std::uint32_t kMinFrameIntervalWord = 0x3C020;
constexpr std::uint32_t kGainWord = 0x3D000;
constexpr std::uint32_t kBiasValueWord = 0x3D008;
constexpr std::uint32_t kBiasEnableWord = 0x3D00C;
// Bits 10..0 of the frame controller's bias-subtract word.
constexpr std::uint32_t kBiasValueMask = 0x7FF;

// A register-file value no test writes, to see whether the board wrote a word.
constexpr std::uint32_t kUnwritten = 0xDEADBEEF;

}  // namespace board_map
