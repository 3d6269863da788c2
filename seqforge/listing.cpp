// Program listing and test-vector files, written from the model of a compilation.
#include "seqforge/listing.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "seqforge/microcode.h"
#include "seqforge/output_file.h"
#include "seqforge/timing_compiler.h"

namespace
{

const char* const kMnemonics[] = {"jump",  "set",  "seta",   "setb",  "loopa",
                                  "loopb", "call", "return", "waitt", "extjump"};

const char* MnemonicOf(teOpcode opcode)
{
    return opcode >= 0 && opcode <= microcode::kHighestValidOpcode ? kMnemonics[opcode] : "???";
}

// A loop counter stores its largest count as 0; the listing shows the count the source gave.
int CountOf(const tsProgramEntry& entry)
{
    const bool loopCounter = entry.opcode == SETA || entry.opcode == SETB;
    return loopCounter && entry.argument == 0 ? microcode::kMaxLoopCount : entry.argument;
}

// One program line of the listing, "%03x : %08x %s : %16s : %-16s %-16s %1d\n", built by hand: formatting it
// through printf was half of what compiling a large source cost.
class tcProgramLine
{
public:
    void hex(std::uint32_t aValue, int aDigits)
    {
        static const char kDigits[] = "0123456789abcdef";
        int digits = aDigits;
        while (digits < 8 && (aValue >> (4 * digits)) != 0)
        {
            ++digits;
        }
        for (int digit = digits - 1; digit >= 0; --digit)
        {
            put(kDigits[(aValue >> (4 * digit)) & 0xFu]);
        }
    }
    void text(const char* apText) { text(apText, std::strlen(apText)); }
    void text(const char* apText, std::size_t aLength)
    {
        std::memcpy(mText + mLength, apText, aLength);
        mLength += aLength;
    }
    // The text padded with blanks to aWidth columns, before it (right-aligned) or after it; a longer one is kept.
    void padded(const char* apText, std::size_t aWidth, bool aRightAligned)
    {
        const std::size_t length = std::strlen(apText);
        const std::size_t blanks = length < aWidth ? aWidth - length : 0;
        if (aRightAligned)
        {
            fill(blanks);
        }
        text(apText, length);
        if (!aRightAligned)
        {
            fill(blanks);
        }
    }
    void decimal(std::int32_t aValue)
    {
        char digits[12];
        std::uint32_t magnitude =
            aValue < 0 ? 0u - static_cast<std::uint32_t>(aValue) : static_cast<std::uint32_t>(aValue);
        std::size_t count = 0;
        do
        {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (aValue < 0)
        {
            put('-');
        }
        while (count > 0)
        {
            put(digits[--count]);
        }
    }
    void write(FILE* apFile) const { std::fwrite(mText, 1, mLength, apFile); }

private:
    void put(char c) { mText[mLength++] = c; }
    void fill(std::size_t aCount)
    {
        std::memset(mText + mLength, ' ', aCount);
        mLength += aCount;
    }

    // Index and word, vector, the three texts of up to 255 characters each, the count and the separators.
    char mText[3 + 3 + 8 + 1 + 8 + 3 + 3 * (timing::kTextSize - 1) + 3 + 2 + 11 + 1 + 16];
    std::size_t mLength = 0;
};

// The vector column: eight lower-case hex digits, or x's for a step that keeps its outputs' state.
void AppendVectorColumn(tcProgramLine& arLine, const tsProgramEntry& entry)
{
    if (entry.keep != 0)
    {
        arLine.text("xxxxxxxx", 8);
    }
    else
    {
        arLine.hex(entry.vector, 8);
    }
}

void WriteHeader(FILE* file, const tcTimingCompiler& compiler)
{
    std::fprintf(file, "Program Listing File:\n");
    std::fprintf(file, "   Name = %s, Base = %s/tc%s.h", compiler.name(), compiler.baseDirectory(), compiler.base());
    if (compiler.nameSpace()[0] != '\0')
    {
        std::fprintf(file, " (Namespace = %s)", compiler.nameSpace());
    }
    std::fprintf(file, "\n");
    const double period = compiler.clockPeriod();
    std::fprintf(file, "   Clock Period = %.3f nsec (%.3f MHz)\n", period, 1.0 / (period * 0.001));
    std::fprintf(file, "\n");
    std::fprintf(file, "Addr   binary   vector         label              opcode           target      cnt  \n");
    std::fprintf(file, "------------------------------------------------------------------------------------\n");
}

void WriteProgram(FILE* file, const tcTimingCompiler& compiler)
{
    for (int index = 0; index < compiler.programLength(); ++index)
    {
        const tsProgramEntry& entry = compiler.entry(index);
        tcProgramLine line;
        line.hex(static_cast<std::uint32_t>(index), 3);
        line.text(" : ", 3);
        line.hex(entry.word, 8);
        line.text(" ", 1);
        AppendVectorColumn(line, entry);
        line.text(" : ", 3);
        line.padded(entry.label, 16, true);
        line.text(" : ", 3);
        line.padded(MnemonicOf(entry.opcode), 16, false);
        line.text(" ", 1);
        line.padded(entry.target, 16, false);
        line.text(" ", 1);
        line.decimal(CountOf(entry));
        line.text("\n", 1);
        line.write(file);
    }
}

}  // namespace

void WriteSymbolTables(FILE* file, const tcTimingCompiler& compiler, bool aFloatReadings)
{
    std::fprintf(file, "\n\n======= Opcodes ======\n");
    for (int slot = 0; slot < timing::kTableSlots && compiler.opcodeValue(slot) != 0; ++slot)
    {
        std::fprintf(file, "%s = %08x\n", compiler.opcodeName(slot),
                     static_cast<unsigned>(compiler.entry(compiler.opcodeValue(slot)).word));
    }
    std::fprintf(file, "\n\n======= Addresses ======\n");
    for (int slot = 0; slot < timing::kTableSlots && compiler.addressValue(slot) != 0; ++slot)
    {
        std::fprintf(file, "%s = %d\n", compiler.addressName(slot), static_cast<int>(compiler.addressValue(slot)));
    }
    if (compiler.variableName(0)[0] != '\0')
    {
        std::fprintf(file, "\n\n======= Variables ======\n");
        for (int slot = 0; slot < timing::kTableSlots && compiler.variableName(slot)[0] != '\0'; ++slot)
        {
            const std::uint32_t bits = compiler.variableValue(slot);
            std::fprintf(file, "%s = %d", compiler.variableName(slot),
                         static_cast<int>(static_cast<std::int32_t>(bits)));
            if (aFloatReadings)
            {
                float reading;
                std::memcpy(&reading, &bits, sizeof reading);
                std::fprintf(file, " (float %g)", static_cast<double>(reading));
            }
            std::fprintf(file, "\n");
        }
    }
    if (compiler.stringVariableName(0)[0] != '\0')
    {
        std::fprintf(file, "\n\n======= String Variables ======\n");
        for (int slot = 0; slot < timing::kTableSlots && compiler.stringVariableName(slot)[0] != '\0'; ++slot)
        {
            std::fprintf(file, "%s = %s\n", compiler.stringVariableName(slot), compiler.stringVariableValue(slot));
        }
    }
}

int tcTimingCompiler::WriteListingFile(const char* path)
{
    const std::string fileName = path != nullptr ? path : std::string("Timing") + mModel->name + ".lst";
    tcOutputFile file(fileName.c_str());
    if (!openedOutput(file, fileName))
    {
        return -1;
    }
    WriteHeader(file.stream(), *this);
    WriteProgram(file.stream(), *this);
    WriteSymbolTables(file.stream(), *this, false);
    return committedOutput(file, fileName) ? 0 : -1;
}

void tcTimingCompiler::WriteTestVectorFile(const char* path)
{
    const char* fileName = path != nullptr ? path : "test_vector.txt";
    FILE* file = std::fopen(fileName, "w");
    if (file == nullptr)
    {
        mModel->message("Unable to open file <%s>\n", fileName);
        return;
    }
    std::fprintf(file, "# Generated test_vector.txt\n");
    std::fprintf(file, "#\n");
    std::fprintf(file, "# Place this file in the build directory to simulate the result in tb_seqforge.vhd\n");
    std::fprintf(file, "#\n");
    std::fprintf(file, "#\n");
    std::fprintf(file, "\n");
    std::fprintf(file, "W 3 0\nW 4 0\nW 5 0\nW 6 0\nW 9 0\nW 10 0\n");
    std::fprintf(file, "\n");
    for (int index = 0; index < timing::kProgramCapacity; ++index)
    {
        const std::uint32_t word = mModel->program[index].word;
        std::fprintf(file, "W 11 %04x\n", static_cast<unsigned>(word >> 16));
        std::fprintf(file, "W 12 %04x\n", static_cast<unsigned>(word & 0xFFFFu));
        std::fprintf(file, "D 1 \n");
    }
    std::fprintf(file, "# TODO: You must finish the following line replacing progstart with the correct register "
                       "value to kick the program into running: \n");
    std::fprintf(file, "W 15 progstart\n");
    std::fclose(file);
}
