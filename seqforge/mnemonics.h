// The mnemonics of the timing language: each one's opcode and the parser of its operands, in one table.
#pragma once

#include <cstdint>

#include "seqforge/microcode.h"

// What a program line's operands give its entry: the target label it names (an operand text, or empty) and the
// operand value before the target is resolved; or, when the line is refused, the message that says why, a printf
// format whose one %s, where it has one, is refusalDetail.
struct tsOperands
{
    bool accepted = false;
    const char* target = "";
    std::int32_t argument = 0;
    const char* refusal = "";
    const char* refusalDetail = "";
};

// A parser of one mnemonic's operands (each nullptr when the line has none); aClockPeriod is the source's clock.
using tfOperandParser = tsOperands (*)(const char* apOperand1, const char* apOperand2, float aClockPeriod);

struct tsMnemonic
{
    const char* text;  // compared exactly: case matters
    teOpcode opcode;
    tfOperandParser parse;
};

// The row of a mnemonic, or nullptr for a word that is none.
const tsMnemonic* FindMnemonic(const char* apText);

// The row of an opcode, or nullptr for NO_OPCODE and any other value.
const tsMnemonic* MnemonicOf(std::int32_t aOpcode);
