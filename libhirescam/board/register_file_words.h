// The board's words in the framework's register file, and the frame controller's bias-subtract word layout.
#pragma once

#include "framekit/register_file.h"

#include <cstdint>

namespace RozEdarur
{

// The framework's register file, made on first use: the board publishes its words there and observes it.
inline tcRegisterFile& boardRegisterFile() { return *tcRegisterFile::getInstance(nullptr, true); }
namespace words
{

// Published by the board.
constexpr std::uint32_t kFrameInterval = 0x3A000;     // µs
constexpr std::uint32_t kExposure = 0x3A004;          // µs
constexpr std::uint32_t kRegionHeight = 0x3A00C;      // after a binning change
constexpr std::uint32_t kRegionFirstRow = 0x3A014;    // after a binning change
constexpr std::uint32_t kFormat = 0x3A020;            // kFormatValue at start-up
constexpr std::uint32_t kMinFrameInterval = 0x3C020;  // µs, after every setROI

// Read by the board and its handlers.
constexpr std::uint32_t kVerticalBinning = 0x3A040;
constexpr std::uint32_t kBadPixelReplacement = 0x3A070;
constexpr std::uint32_t kBadPixelMapState = 0x3A074;
constexpr std::uint32_t kExternalExposure = 0x3A200;

// Both: written at start-up, read when the framework writes them.
constexpr std::uint32_t kGain = 0x3D000;
constexpr std::uint32_t kBiasValue = 0x3D008;
constexpr std::uint32_t kBiasEnable = 0x3D00C;

// The framework's constant in kFormat; its meaning is the framework's.
constexpr std::uint32_t kFormatValue = 0x01080001;

}  // namespace words

// The frame controller's bias-subtract word: enable in bit 31, the value in bits 10..0.
constexpr std::uint32_t kBiasSubtractEnable = 0x80000000;
constexpr std::uint32_t kBiasSubtractValueMask = 0x7FF;

}  // namespace RozEdarur
