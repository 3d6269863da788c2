// The timing-generator core's 32-bit microcode word: opcodes, field layout, composition and the decoder.
#pragma once

#include <cstdint>
#include <cstdio>

enum teOpcode : std::int32_t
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
constexpr std::uint32_t kOperandMask = 0x7FF;   // bits 26..16
constexpr std::uint32_t kTargetMask = 0x3FF;    // bits 25..16
constexpr std::uint32_t kPayloadMask = 0xFFFF;  // bits 15..0
constexpr std::uint32_t kAltAddrFlag = 1024;    // bit 26 as an operand value
// A loop counter's passes, 1 to 2048; the operand holds them modulo 2048, so 2048 passes as 0.
constexpr int kMaxLoopCount = static_cast<int>(kOperandMask) + 1;
constexpr int kHighestValidOpcode = EXTJUMP;

// The parts are added, not or-ed, exactly as the core's tool chain has always composed them.
constexpr std::uint32_t composeWord(std::int32_t aOpcode, std::uint8_t aKeep, std::int32_t aOperand,
                                    std::uint32_t aVector)
{
    return (static_cast<std::uint32_t>(aOpcode) << kOpcodeShift) + (static_cast<std::uint32_t>(aKeep) << kKeepShift) +
           (static_cast<std::uint32_t>(aOperand) << kOperandShift) + aVector;
}

constexpr std::int32_t opcodeOf(std::uint32_t aWord) { return static_cast<std::int32_t>(aWord >> kOpcodeShift); }
constexpr std::uint8_t keepOf(std::uint32_t aWord) { return static_cast<std::uint8_t>((aWord >> kKeepShift) & 1u); }
constexpr std::uint32_t operandOf(std::uint32_t aWord) { return (aWord >> kOperandShift) & kOperandMask; }
constexpr std::uint32_t targetOf(std::uint32_t aWord) { return (aWord >> kOperandShift) & kTargetMask; }
constexpr std::uint32_t payloadOf(std::uint32_t aWord) { return aWord & kPayloadMask; }

}  // namespace microcode

// Checks count words and, when aPrint is set, writes one decoded line per word to apLog (the log stream, standard
// error, unless a command prints the microcode as its output). An illegal opcode is reported on standard error.
// Returns 1 when every word holds a valid opcode, 0 at the first that does not.
int DecodeMicroCode(std::uint32_t aCount, const std::uint32_t* aWords, bool aPrint, std::FILE* apLog = stderr);
