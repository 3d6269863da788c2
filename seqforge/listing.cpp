// Program listing and test-vector files, written from the model of a compilation.
#include <cstring>
#include <string>

#include "seqforge/listing.h"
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

// The vector column: eight lower-case hex digits, or x's for a step that keeps its outputs' state.
struct tsVectorColumn
{
    char text[9];
};

tsVectorColumn VectorColumn(const tsProgramEntry& entry)
{
    static const char kDigits[] = "0123456789abcdef";
    tsVectorColumn column{};
    for (int digit = 0; digit < 8; ++digit)
    {
        column.text[digit] = entry.keep != 0 ? 'x' : kDigits[(entry.vector >> (28 - 4 * digit)) & 0xFu];
    }
    return column;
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
        // One formatted write per line: the listing of a large program is mostly these lines.
        std::fprintf(file, "%03x : %08x %s : %16s : %-16s %-16s %1d\n", static_cast<unsigned>(index),
                     static_cast<unsigned>(entry.word), VectorColumn(entry).text, entry.label, MnemonicOf(entry.opcode),
                     entry.target, CountOf(entry));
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
            const uint32_t bits = compiler.variableValue(slot);
            std::fprintf(file, "%s = %d", compiler.variableName(slot), static_cast<int>(static_cast<int32_t>(bits)));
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
        const uint32_t word = mModel->program[index].word;
        std::fprintf(file, "W 11 %04x\n", static_cast<unsigned>(word >> 16));
        std::fprintf(file, "W 12 %04x\n", static_cast<unsigned>(word & 0xFFFFu));
        std::fprintf(file, "D 1 \n");
    }
    std::fprintf(file, "# TODO: You must finish the following line replacing progstart with the correct register "
                       "value to kick the program into running: \n");
    std::fprintf(file, "W 15 progstart\n");
    std::fclose(file);
}
