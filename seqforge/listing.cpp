// Program listing and test-vector files, written from the model of a compilation.
#include "seqforge/listing.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "seqforge/microcode.h"
#include "seqforge/mnemonics.h"
#include "seqforge/output_file.h"
#include "seqforge/timing_compiler.h"

namespace
{

// The opcode's mnemonic, "???" for a slot without an instruction.
const char* MnemonicText(teOpcode aOpcode)
{
    const tsMnemonic* mnemonic = MnemonicOf(aOpcode);
    return mnemonic != nullptr ? mnemonic->text : "???";
}

// A loop counter stores its largest count as 0; the listing shows the count the source gave.
int CountOf(const tsProgramEntry& aEntry)
{
    // Only SETA and SETB get the substitution: a SETA with argument 0 lists as
    // microcode::kMaxLoopCount, while any other opcode with 0 lists 0.
    const bool loopCounter = aEntry.opcode == SETA || aEntry.opcode == SETB;
    return loopCounter && aEntry.argument == 0 ? microcode::kMaxLoopCount : aEntry.argument;
}

// One program line of the listing, "%03x : %08x %s : %16s : %-16s %-16s %1d\n", built by hand: formatting it
// through printf was half of what compiling a large source cost.
class tcProgramLine
{
public:
    // Writes at least aDigits digits, widened until no nonzero nibble is left above, up to 8:
    // hex(0x1234, 3) gives "1234" and hex(5, 3) gives "005".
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
    // Has no bound check: mText is sized for the longest line the format can produce, so every
    // caller has to stay within the widths counted there.
    void text(const char* apText, std::size_t aLength)
    {
        std::memcpy(mText + mLength, apText, aLength);
        mLength += aLength;
    }
    // The text padded with blanks to aWidth columns, before it (right-aligned) or after it; a longer one is kept.
    void padded(const char* apText, std::size_t aWidth, bool aRightAligned)
    {
        const std::size_t length = std::strlen(apText);
        // A text as long as the width or longer gets no blanks, so a long label pushes the later
        // columns right.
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
        // Negating in unsigned arithmetic keeps the most negative value representable: -2147483648
        // becomes 2147483648, ten digits, which fits digits[12].
        std::uint32_t magnitude =
            aValue < 0 ? 0u - static_cast<std::uint32_t>(aValue) : static_cast<std::uint32_t>(aValue);
        std::size_t count = 0;
        do
        {
            // Digits come out least significant first and are emitted in reverse below.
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
    void put(char aC) { mText[mLength++] = aC; }
    void fill(std::size_t aCount)
    {
        std::memset(mText + mLength, ' ', aCount);
        mLength += aCount;
    }

    // Index and word, vector, the three texts of up to 255 characters each, the count and the separators.
    char mText[3 + 3 + 8 + 1 + 8 + 3 + 3 * (timing::kTextSize - 1) + 3 + 2 + 11 + 1 + 16];
    // Starts at 0 for each line, since WriteProgram builds a fresh tcProgramLine per entry.
    std::size_t mLength = 0;
};

// The vector column: eight lower-case hex digits, or x's for a step that keeps its outputs' state.
void AppendVectorColumn(tcProgramLine& arLine, const tsProgramEntry& aEntry)
{
    // A nonzero keep overrides the stored vector in the listing.
    if (aEntry.keep != 0)
    {
        arLine.text("xxxxxxxx", 8);
    }
    else
    {
        arLine.hex(aEntry.vector, 8);
    }
}

void WriteHeader(FILE* aFile, const tcTimingCompiler& aCompiler)
{
    std::fprintf(aFile, "Program Listing File:\n");
    std::fprintf(aFile, "   Name = %s, Base = %s/tc%s.h", aCompiler.name(), aCompiler.baseDirectory(),
                 aCompiler.base());
    if (aCompiler.nameSpace()[0] != '\0')
    {
        std::fprintf(aFile, " (Namespace = %s)", aCompiler.nameSpace());
    }
    std::fprintf(aFile, "\n");
    const double period = aCompiler.clockPeriod();
    // The period is in nanoseconds, so 1/(period*0.001) is in MHz: 10 ns gives 100 MHz.
    std::fprintf(aFile, "   Clock Period = %.3f nsec (%.3f MHz)\n", period, 1.0 / (period * 0.001));
    std::fprintf(aFile, "\n");
    std::fprintf(aFile, "Addr   binary   vector         label              opcode           target      cnt  \n");
    std::fprintf(aFile, "------------------------------------------------------------------------------------\n");
}

void WriteProgram(FILE* aFile, const tcTimingCompiler& aCompiler)
{
    // Only the first programLength entries are listed.
    for (int index = 0; index < aCompiler.programLength(); ++index)
    {
        const tsProgramEntry& entry = aCompiler.entry(index);
        tcProgramLine line;
        line.hex(static_cast<std::uint32_t>(index), 3);
        line.text(" : ", 3);
        line.hex(entry.word, 8);
        line.text(" ", 1);
        AppendVectorColumn(line, entry);
        line.text(" : ", 3);
        line.padded(entry.label.c_str(), 16, true);
        line.text(" : ", 3);
        line.padded(MnemonicText(entry.opcode), 16, false);
        line.text(" ", 1);
        line.padded(entry.target.c_str(), 16, false);
        line.text(" ", 1);
        line.decimal(CountOf(entry));
        line.text("\n", 1);
        line.write(aFile);
    }
}

}  // namespace

void WriteSymbolTables(FILE* aFile, const tcTimingCompiler& aCompiler, bool aFloatReadings)
{
    std::fprintf(aFile, "\n\n======= Opcodes ======\n");
    // Each table is read in slot order and ends at the first slot whose value is 0 or whose name
    // is empty, even before kTableSlots.
    for (int slot = 0; slot < timing::kTableSlots && aCompiler.opcodeValue(slot) != 0; ++slot)
    {
        // An opcode's value is the index of a program entry, and the table shows that entry's word
        // rather than the index.
        std::fprintf(aFile, "%s = %08x\n", aCompiler.opcodeName(slot),
                     static_cast<unsigned>(aCompiler.entry(aCompiler.opcodeValue(slot)).word));
    }
    std::fprintf(aFile, "\n\n======= Addresses ======\n");
    for (int slot = 0; slot < timing::kTableSlots && aCompiler.addressValue(slot) != 0; ++slot)
    {
        std::fprintf(aFile, "%s = %d\n", aCompiler.addressName(slot), static_cast<int>(aCompiler.addressValue(slot)));
    }
    if (aCompiler.variableName(0)[0] != '\0')
    {
        std::fprintf(aFile, "\n\n======= Variables ======\n");
        for (int slot = 0; slot < timing::kTableSlots && aCompiler.variableName(slot)[0] != '\0'; ++slot)
        {
            const std::uint32_t bits = aCompiler.variableValue(slot);
            // The bits are shown as a signed 32-bit integer; the float reading reinterprets the
            // same bits through memcpy.
            std::fprintf(aFile, "%s = %d", aCompiler.variableName(slot),
                         static_cast<int>(static_cast<std::int32_t>(bits)));
            if (aFloatReadings)
            {
                float reading;
                std::memcpy(&reading, &bits, sizeof reading);
                std::fprintf(aFile, " (float %g)", static_cast<double>(reading));
            }
            std::fprintf(aFile, "\n");
        }
    }
    if (aCompiler.stringVariableName(0)[0] != '\0')
    {
        std::fprintf(aFile, "\n\n======= String Variables ======\n");
        for (int slot = 0; slot < timing::kTableSlots && aCompiler.stringVariableName(slot)[0] != '\0'; ++slot)
        {
            std::fprintf(aFile, "%s = %s\n", aCompiler.stringVariableName(slot), aCompiler.stringVariableValue(slot));
        }
    }
}

int tcTimingCompiler::WriteListingFile(const char* aPath)
{
    // Without a path the name comes from the model: a #name of Main gives TimingMain.lst.
    const std::string fileName = aPath != nullptr ? aPath : std::string("Timing") + mModel.name + ".lst";
    tcOutputFile file(fileName.c_str());
    if (!openedOutput(file, fileName))
    {
        return -1;
    }
    WriteHeader(file.stream(), *this);
    WriteProgram(file.stream(), *this);
    WriteSymbolTables(file.stream(), *this, false);
    // Returns 0 only when both opening and committing succeed; either failure gives -1.
    return committedOutput(file, fileName) ? 0 : -1;
}

void tcTimingCompiler::WriteTestVectorFile(const char* aPath)
{
    const char* fileName = aPath != nullptr ? aPath : "test_vector.txt";
    // This file is written directly with fopen, and a failure to open it is only reported through
    // mMessage, with no return value.
    FILE* file = std::fopen(fileName, "w");
    if (file == nullptr)
    {
        mMessage("Unable to open file <%s>\n", fileName);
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
    // All kProgramCapacity words are written, not only programLength of them. Each is split into
    // its high and low 16 bits: 0x12345678 gives "W 11 1234" then "W 12 5678", followed by "D 1".
    for (int index = 0; index < timing::kProgramCapacity; ++index)
    {
        const std::uint32_t word = mModel.program[static_cast<std::size_t>(index)].word;
        std::fprintf(file, "W 11 %04x\n", static_cast<unsigned>(word >> 16));
        std::fprintf(file, "W 12 %04x\n", static_cast<unsigned>(word & 0xFFFFu));
        std::fprintf(file, "D 1 \n");
    }
    std::fprintf(file, "# TODO: You must finish the following line replacing progstart with the correct register "
                       "value to kick the program into running: \n");
    std::fprintf(file, "W 15 progstart\n");
    std::fclose(file);
}
