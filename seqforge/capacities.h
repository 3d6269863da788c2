// The fixed capacities of the timing source assembler, which every table keeps as a refusal.
#pragma once

namespace timing
{
constexpr int kTextSize = 256;          // every stored text: 255 characters and a terminator
constexpr int kProgramCapacity = 1024;  // program entries, also the microcode RAM image size
constexpr int kTableSlots = 1024;       // slots of each define and symbol table
constexpr int kReadBufferSize = 254;    // one read takes at most 253 characters
constexpr int kLineSlots = 1000;        // stored source lines; the last must stay empty
}  // namespace timing
