// The 120MXS registers the driver sets: each register's address, its fields, and beneath each the values it takes.
#pragma once

#include "sensor/register_field.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sensor120mxs
{

// 0x000: horizontal timing.
constexpr std::uint16_t kHorizontalTimingRegister = 0x000;
constexpr tsField kHorizontalPeriodField{kHorizontalTimingRegister, 0x1FFF, 10};  // period - 1, master-clock cycles
constexpr std::uint32_t kMinHorizontalPeriod = 1;
constexpr std::uint32_t kMaxHorizontalPeriod = 8192;

// 0x003: exposure start and frame control.
constexpr std::uint16_t kFrameControlRegister = 0x003;
constexpr tsField kExposureStartField{kFrameControlRegister, 0x7FFF, 0};
constexpr std::uint16_t kExposureStartLimit = 0x8000;   // start lines are 15 bits
constexpr std::uint16_t kNoExposureStartLine = 0x7FFF;  // the exposure fills the whole frame interval

constexpr tsField kVerticalModeField{kFrameControlRegister, 0x7, 15};
// Sensor rows per image row, and the sensor's code for it (six modes; any other row count has no code).
struct tsVerticalMode
{
    std::uint32_t rows;
    std::uint32_t code;
};
constexpr std::array<tsVerticalMode, 6> kVerticalModes{{{1, 0}, {2, 1}, {3, 2}, {5, 3}, {7, 4}, {15, 5}}};

constexpr tsField kFrameStateField{kFrameControlRegister, 0x7, 18};
// Of tc120MXS::teFrameState, the states the field is given (2 is refused).
constexpr std::array<std::uint32_t, 4> kAcceptedFrameStates{0, 1, 3, 4};

constexpr tsField kShutterResetField{kFrameControlRegister, 0x1, 21};  // PSETM
constexpr std::uint32_t kShutterReleased = 0;
constexpr std::uint32_t kShutterHeldInReset = 1;

// 0x004: the readout window, in sensor rows (inclusive), written as one register.
constexpr std::uint16_t kReadoutWindowRegister = 0x004;
constexpr tsField kReadoutStartField{kReadoutWindowRegister, 0x3FFF, 0};  // RowS
constexpr tsField kReadoutEndField{kReadoutWindowRegister, 0x3FFF, 14};   // RowE

// 0x07A: analog gain; the field takes the tc120MXS::teGain codes.
constexpr std::uint16_t kGainRegister = 0x07A;
constexpr tsField kGainField{kGainRegister, 0xF, 5};

// Test pattern: whole registers, written in this order, off and on (patterns 1 to 4 alike).
struct tsTestPatternRegister
{
    std::uint16_t address;
    std::uint32_t off;
    std::uint32_t on;
};
// The sensor maker's test-pattern set, whole values as the maker gives them (these registers are not documented
// field by field): "on" starts the pattern generator; "off" puts back the values of normal readout, the same that
// the board's start-up register script (120MXS_registers.txt) writes.
constexpr std::array<tsTestPatternRegister, 6> kTestPatternRegisters{{
    {0x03A, 0x0A40A0, 0x015011},
    {0x047, 0x000000, 0x000001},
    {0x055, 0x18315F, 0x3FF3FF},
    {0x056, 0x07F012, 0x3FF3FF},
    {0x05C, 0x182160, 0x03C028},
    {0x05D, 0x07E013, 0x032028},
}};
constexpr std::uint32_t kLastTestPattern = 4;
constexpr unsigned kTestPatternWriteGapUs = 10;  // between two register writes of the set

}  // namespace sensor120mxs
