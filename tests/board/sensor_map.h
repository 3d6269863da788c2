// Where the board and sensor tests look on the sensor: the SPI registers and fields the board writes.
// Written down here apart from the driver's constants, so that a wrong constant in the driver fails a test.
#pragma once

#include <cstdint>

namespace sensor_map
{

// Register 0x000: the horizontal period less one, in master-clock cycles, in bits 22..10.
constexpr std::uint16_t kHorizontalPeriod = 0x000;
constexpr unsigned kHorizontalPeriodShift = 10;

// Register 0x003: exposure start line (bits 14..0), vertical mode (17..15), frame state (20..18) and shutter reset.
constexpr std::uint16_t kFrameControl = 0x003;
constexpr std::uint32_t kStartLineMask = 0x7FFF;
constexpr unsigned kVerticalModeShift = 15;
constexpr std::uint32_t kVerticalModeMask = 0x7;
constexpr unsigned kFrameStateShift = 18;
constexpr std::uint32_t kFrameStateMask = 0x7;
constexpr std::uint32_t kShutterReset = 1U << 21;

// Register 0x004: the readout window, first row plus last row times kReadoutLastRowUnit.
constexpr std::uint16_t kReadoutWindow = 0x004;
constexpr std::uint32_t kReadoutLastRowUnit = 16384;

// Register 0x07A: the analogue gain code in bits 8..5.
constexpr std::uint16_t kGain = 0x07A;
constexpr unsigned kGainShift = 5;
constexpr std::uint32_t kGainMask = 0xF;

// The full array, in image rows and columns (image row 0 is sensor row 32).
constexpr int kArrayRows = 9184;
constexpr int kArrayColumns = 13280;

// powerUp's results; the board's initialize() answers a failed one.
constexpr int kPoweredUp = 0;
constexpr int kSpiSettingsRefused = 1;
constexpr int kSupplyCheckFailed = -4;  // a supply out of its limits, or its converter unreadable

// The registers a test pattern sets, in the order the tests list their values.
constexpr std::uint16_t kTestPatternRegisters[] = {0x03A, 0x047, 0x055, 0x056, 0x05C, 0x05D};

}  // namespace sensor_map
