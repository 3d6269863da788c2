// DecodeMicroCode: validates microcode words and prints them one line each on the log stream.
#include "seqforge/microcode.h"

#include <cstdio>

namespace
{

// Room for the longest decoded line and its terminator; snprintf cuts anything longer rather than
// overrunning the buffer.
constexpr int kLineSize = 256;

// One decoded line for a word whose opcode is valid.
void formatWord(char (&aLine)[kLineSize], std::uint32_t aAddress, std::uint32_t aWord)
{
    using namespace microcode;
    const unsigned addr = aAddress;
    const unsigned payload = payloadOf(aWord);
    const unsigned operand = operandOf(aWord);
    // The operand spans bits 26..16 but the target only bits 25..16, so a JUMP target leaves out
    // bit 26, the alternate-address flag, which is printed on its own.
    const unsigned target = targetOf(aWord);
    switch (opcodeOf(aWord))
    {
    case JUMP:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : JUMP 0x%04X, ALT ADDR %d", addr,
                      payload, target, static_cast<int>((aWord >> 26) & 1u));
        break;
    case REPEAT:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : REPEAT %d", addr, payload,
                      static_cast<int>(operand));
        break;
    case SETA:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : SETA 0x%04X", addr, payload, operand);
        break;
    case SETB:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : SETB 0x%04X", addr, payload, operand);
        break;
    case LOOPA:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : LOOPA 0x%04X", addr, payload, target);
        break;
    case LOOPB:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : LOOPB 0x%04X", addr, payload, target);
        break;
    case CALL:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : CALL 0x%04X", addr, payload, target);
        break;
    case RETURN:
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : RETURN", addr, payload);
        break;
    case WAITT:
        // For WAITT, operand bit 0 is the edge and bits 20..17 are the input select. ParseWait
        // turns input 3, rising, into operand 7, which prints as RISING_EDGE 1 and INPUT_SEL
        // 0x0003.
        std::snprintf(
            aLine, kLineSize,
            "MicroCode : Addr 0x%04X : Pyld 0x%04X : WAITT : RISING_EDGE %01d : INPUT_SEL 0x%04X, KEEP_STATE 0x%04X",
            addr, payload, static_cast<int>(operand & 1u), (aWord >> 17) & 0xFu, static_cast<unsigned>(keepOf(aWord)));
        break;
    // Reached only through DecodeMicroCode, which refuses opcodes above EXTJUMP before any word is
    // formatted.
    default:  // EXTJUMP, the only valid opcode left
        std::snprintf(aLine, kLineSize, "MicroCode : Addr 0x%04X : Pyld 0x%04X : EXTJUMP 0x%04X", addr, payload,
                      target);
        break;
    }
}

}  // namespace

int DecodeMicroCode(std::uint32_t aCount, const std::uint32_t* aWords, bool aPrint, std::FILE* apLog)
{
    for (std::uint32_t i = 0; i < aCount; ++i)
    {
        const std::uint32_t word = aWords[i];
        // opcodeOf yields the top four bits, 0 to 15, so 10 to 15, NO_OPCODE included, are
        // illegal. Words before the first such one have already been printed.
        if (microcode::opcodeOf(word) > microcode::kHighestValidOpcode)
        {
            // This goes to standard error even when apLog is another stream, and the offset is the
            // word's index.
            std::fprintf(stderr, "DecodeMicroCode offset 0x%X has illegal opcode (0x%08X)\n", static_cast<unsigned>(i),
                         static_cast<unsigned>(word));
            std::fflush(stderr);
            return 0;
        }
        if (aPrint)
        {
            char line[kLineSize];
            formatWord(line, i, word);
            std::fprintf(apLog, "%s\n", line);
            // Each line is flushed so that the lines already decoded are out before a later error
            // report.
            std::fflush(apLog);
        }
    }
    // Also 1 when aCount is 0.
    return 1;
}
