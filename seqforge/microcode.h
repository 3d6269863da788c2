// The timing-generator core's 32-bit microcode word: opcodes, field layout, composition and the decoder.
#pragma once

#include <cstdint>
#include <cstdio>

enum teOpcode : int32_t
{
    JUMP = 0,
    REPEAT = 1,
    SETA = 2,
    SETB = 3,
    LOOPA = 4,
    LOOPB = 5,
    CALL = 6,
    RETURN = 7,
    WAITT = 8,
    EXTJUMP = 9,
    NO_OPCODE = 10,  // a program slot that never received a valid instruction
};

namespace microcode
{

constexpr int kOpcodeShift = 28;
constexpr int kKeepShift = 27;
constexpr int kOperandShift = 16;
constexpr uint32_t kOperandMask = 0x7FF;   // bits 26..16
constexpr uint32_t kTargetMask = 0x3FF;    // bits 25..16
constexpr uint32_t kPayloadMask = 0xFFFF;  // bits 15..0
constexpr uint32_t kAltAddrFlag = 1024;    // bit 26 as an operand value
// A loop counter's passes, 1 to 2048; the operand holds them modulo 2048, so 2048 passes as 0.
constexpr int kMaxLoopCount = static_cast<int>(kOperandMask) + 1;
constexpr int kHighestValidOpcode = EXTJUMP;

// The parts are added, not or-ed, exactly as the core's tool chain has always composed them.
constexpr uint32_t composeWord(int32_t opcode, uint8_t keep, int32_t operand, uint32_t vector)
{
    return (static_cast<uint32_t>(opcode) << kOpcodeShift) + (static_cast<uint32_t>(keep) << kKeepShift) +
           (static_cast<uint32_t>(operand) << kOperandShift) + vector;
}

constexpr int32_t opcodeOf(uint32_t word) { return static_cast<int32_t>(word >> kOpcodeShift); }
constexpr uint8_t keepOf(uint32_t word) { return static_cast<uint8_t>((word >> kKeepShift) & 1u); }
constexpr uint32_t operandOf(uint32_t word) { return (word >> kOperandShift) & kOperandMask; }
constexpr uint32_t targetOf(uint32_t word) { return (word >> kOperandShift) & kTargetMask; }
constexpr uint32_t payloadOf(uint32_t word) { return word & kPayloadMask; }

}  // namespace microcode

// Checks count words and, when aPrint is set, writes one decoded line per word to apLog (the log stream, standard
// error, unless a command prints the microcode as its output). An illegal opcode is reported on standard error.
// Returns 1 when every word holds a valid opcode, 0 at the first that does not.
int DecodeMicroCode(uint32_t count, const uint32_t* words, bool aPrint, std::FILE* apLog = stderr);
