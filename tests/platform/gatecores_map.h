// Where the platform tests look on the core library's FPGA cores: addresses, register offsets and bits.
// Written down here apart from the cores' drivers and the emulator's models, so that a wrong constant in either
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

}  // namespace gatecores_map
