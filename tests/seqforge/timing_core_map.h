// Where the seqforge tests look on the timing-generator core: its registers, their byte offsets and its RAM limit.
// Written down here apart from the driver's constants, so that a wrong constant in the driver fails a test.
#pragma once

#include <cstdint>

namespace timing_core_map
{

// Registers, as word indexes from the core's address.
constexpr std::uint32_t kUnused = 1;  // decoded by the core, never touched by the driver
constexpr std::uint32_t kControl = 2;
constexpr std::uint32_t kReset = 3;
constexpr std::uint32_t kRamAddress = 5;  // sets the RAM cursor
constexpr std::uint32_t kRamData = 6;     // reads or writes the RAM at the cursor and moves it on
constexpr std::uint32_t kRamSize = 7;     // read: the RAM size in words
constexpr std::uint32_t kJumpTable = 7;   // write: one jump-table entry
constexpr std::uint32_t kStrobe = 8;

// The window the core decodes, and where a register lies in it.
constexpr std::uint32_t kRegisters = 128;
constexpr std::uint32_t kRegisterBytes = 4;
constexpr std::uint32_t OffsetOf(std::uint32_t aRegister) { return aRegister * kRegisterBytes; }

// The largest RAM a timing-generator core holds, in words.
constexpr std::uint32_t kLargestRamWords = 65536;

}  // namespace timing_core_map
