// The mnemonic table and the operand parsers of the timing language: pure functions from operand texts to an
// entry's target and argument, or to the reason a line is refused.
#include "seqforge/mnemonics.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "seqforge/text_utils.h"

namespace
{

// Repeat counts and wait arguments fill the 11-bit operand field.
constexpr int kMaxRepeatCount = static_cast<int>(microcode::kOperandMask);
constexpr int kMaxWaitArgument = static_cast<int>(microcode::kOperandMask);

tsOperands Refused(const char* apReason, const char* apDetail = "")
{
    tsOperands result;
    result.refusal = apReason;
    result.refusalDetail = apDetail;
    return result;
}

tsOperands Accepted(const char* apTarget, std::int32_t aArgument)
{
    tsOperands result;
    result.accepted = true;
    result.target = apTarget;
    result.argument = aArgument;
    return result;
}

// jump: the target, and the alternate-address flag set unless operand 2 reads as 0 (a text that is no number
// reads as 0; a number other than 0 and 1 leaves the flag set).
tsOperands ParseJump(const char* apOperand1, const char* apOperand2, float)
{
    if (apOperand1 == nullptr)
    {
        return Refused("\n***** no jump label...\n\n");
    }
    std::int32_t argument = static_cast<std::int32_t>(microcode::kAltAddrFlag);
    if (apOperand2 != nullptr)
    {
        const std::int32_t flag = text::parseLong32(apOperand2, 10);
        if (flag == 0 || flag == 1)
        {
            argument = flag * static_cast<std::int32_t>(microcode::kAltAddrFlag);
        }
    }
    return Accepted(apOperand1, argument);
}

// set: the time in clock periods, rounded half up, less one.
tsOperands ParseRepeat(const char* apOperand1, const char*, float aClockPeriod)
{
    if (apOperand1 == nullptr)
    {
        return Refused("\n***** no repeat time...\n\n");
    }
    // Its leading digits alone would give another step length in silence (inf and nan give none at all).
    if (!text::isDecimalInteger(apOperand1))
    {
        return Refused("\n***** repeat time %s is not a decimal number\n\n", apOperand1);
    }
    // A period of 0 gives an infinite or undefined quotient, which is refused or taken as 0 rather than converted
    // to an integer.
    const float periods = static_cast<float>(text::parseLong32(apOperand1, 10)) / aClockPeriod;
    const double rounded = static_cast<double>(periods) + 0.5;
    if (rounded >= kMaxRepeatCount + 2.0)
    {
        return Refused("\n****** Repeat count greater than 2048 ****\n\n");
    }
    return Accepted("", (std::isnan(rounded) || rounded < 1.0) ? 0 : static_cast<std::int32_t>(rounded) - 1);
}

// seta and setb: a count of 1 to 2048, stored modulo 2048.
tsOperands ParseLoopCount(const char* apOperand1, const char*, float)
{
    if (apOperand1 == nullptr)
    {
        return Refused("\n***** no repeat count...\n\n");
    }
    const std::int32_t count = text::parseLong32(apOperand1, 10);
    if (count < 1 || count > microcode::kMaxLoopCount)
    {
        return Refused("\n****** Set Loop count must be in range [1-2048] ****\n\n");
    }
    return Accepted("", count % microcode::kMaxLoopCount);
}

// loopa, loopb and call: a target label.
tsOperands ParseLoopTarget(const char* apOperand1, const char*, float)
{
    if (apOperand1 == nullptr)
    {
        return Refused("\n***** no loop label...\n\n");
    }
    return Accepted(apOperand1, 0);
}

tsOperands ParseNone(const char*, const char*, float) { return Accepted("", 0); }

// waitt: the input index times 2, plus 1 for a rising edge (the default).
tsOperands ParseWait(const char* apOperand1, const char* apOperand2, float)
{
    if (apOperand1 == nullptr)
    {
        return Refused("\n***** no input index for WAITT...\n\n");
    }
    std::int64_t value = static_cast<std::int64_t>(text::parseLong32(apOperand1, 10)) * 2 + 1;
    if (apOperand2 != nullptr)
    {
        const char edge = static_cast<char>(std::toupper(static_cast<unsigned char>(apOperand2[0])));
        if (edge == 'F')
        {
            value &= ~std::int64_t{1};
        }
        else if (edge != 'R')
        {
            return Refused("\n***** Invalid WAITT edge (valid: (R)ising and (F)alling)\n\n");
        }
    }
    if (value < 0 || value > kMaxWaitArgument)
    {
        return Refused("\n***** Invalid jump target mask\n\n");
    }
    return Accepted("", static_cast<std::int32_t>(value));
}

tsOperands ParseExternalJump(const char* apOperand1, const char*, float)
{
    if (apOperand1 == nullptr)
    {
        return Refused("\n***** no jump label for EXTJUMP...\n\n");
    }
    return Accepted(apOperand1, 0);
}

// In opcode order, so that a row is found by its opcode as well.
constexpr tsMnemonic kMnemonics[] = {
    {"jump", JUMP, ParseJump},         {"set", REPEAT, ParseRepeat},
    {"seta", SETA, ParseLoopCount},    {"setb", SETB, ParseLoopCount},
    {"loopa", LOOPA, ParseLoopTarget}, {"loopb", LOOPB, ParseLoopTarget},
    {"call", CALL, ParseLoopTarget},   {"return", RETURN, ParseNone},
    {"waitt", WAITT, ParseWait},       {"extjump", EXTJUMP, ParseExternalJump},
};
constexpr bool InOpcodeOrder()
{
    for (std::size_t i = 0; i < std::size(kMnemonics); ++i)
    {
        if (kMnemonics[i].opcode != static_cast<teOpcode>(i))
        {
            return false;
        }
    }
    return std::size(kMnemonics) == NO_OPCODE;
}
static_assert(InOpcodeOrder(), "one row per opcode, in opcode order");

}  // namespace

const tsMnemonic* FindMnemonic(const char* apText)
{
    for (const tsMnemonic& mnemonic : kMnemonics)
    {
        if (std::strcmp(mnemonic.text, apText) == 0)
        {
            return &mnemonic;
        }
    }
    return nullptr;
}

const tsMnemonic* MnemonicOf(std::int32_t aOpcode)
{
    return aOpcode >= 0 && aOpcode < NO_OPCODE ? &kMnemonics[aOpcode] : nullptr;
}
