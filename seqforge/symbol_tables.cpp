// Lookups by name in the assembler model: program labels (through a hash index), and the opcode, address,
// variable and string-variable tables.
#include "seqforge/timing_compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

int tcTimingCompiler::FindOpcode(const char* aName) const { return mModel.opcodes.find(aName); }

int tcTimingCompiler::FindAddress(const char* aName) const { return mModel.addresses.find(aName); }

int tcTimingCompiler::FindVariable(const char* aName) const { return mModel.variables.find(aName); }

int tcTimingCompiler::FindStringVariable(const char* aName) const { return mModel.stringVariables.find(aName); }

int tcTimingCompiler::GetVariable(const char* aName) const
{
    const int slot = FindVariable(aName);
    return slot < 0 ? -1 : static_cast<int>(mModel.variables[slot].bits);
}

float tcTimingCompiler::GetVariableFloat(const char* aName) const
{
    const int slot = FindVariable(aName);
    if (slot < 0)
    {
        return -1.0f;
    }
    float value;
    std::memcpy(&value, &mModel.variables[slot].bits, sizeof value);
    return value;
}

const char* tcTimingCompiler::GetStringVariable(const char* aName) const
{
    const int slot = FindStringVariable(aName);
    return slot < 0 ? timing::kUndefinedString : mModel.stringVariables[slot].value.c_str();
}

const tsDefine& tcTimingCompiler::define(int aIndex) const
{
    static const tsDefine kEmpty{};
    return aIndex >= 0 && aIndex < defineCount() ? mModel.defines[static_cast<std::size_t>(aIndex)] : kEmpty;
}

namespace
{

// FNV-1a over the label's bytes.
std::size_t labelHash(const char* aLabel)
{
    std::uint32_t hash = 2166136261u;
    for (; *aLabel != '\0'; ++aLabel)
    {
        hash = (hash ^ static_cast<unsigned char>(*aLabel)) * 16777619u;
    }
    return hash;
}

}  // namespace

void tcTimingCompiler::buildLabelIndex()
{
    mLabelSlots.fill(0);
    // Entries in order, and a label already present keeps its slot: the first entry with a label wins.
    for (int i = 0; i < timing::kProgramCapacity; ++i)
    {
        const std::string& label = mModel.program[static_cast<std::size_t>(i)].label;
        if (label.empty())
        {
            continue;
        }
        std::size_t slot = labelHash(label.c_str()) % kLabelSlots;
        while (mLabelSlots[slot] != 0 && mModel.program[static_cast<std::size_t>(mLabelSlots[slot] - 1)].label != label)
        {
            slot = (slot + 1) % kLabelSlots;
        }
        if (mLabelSlots[slot] == 0)
        {
            mLabelSlots[slot] = static_cast<std::int16_t>(i + 1);
        }
    }
    mLabelIndexCurrent = true;
}

int tcTimingCompiler::FindLabel(const char* aName)
{
    if (!mLabelIndexCurrent)
    {
        buildLabelIndex();
    }
    // An empty label is never indexed; the table is never full, so every search ends at a free slot.
    if (aName[0] != '\0')
    {
        const std::string_view name(aName);
        for (std::size_t slot = labelHash(aName) % kLabelSlots; mLabelSlots[slot] != 0; slot = (slot + 1) % kLabelSlots)
        {
            if (mModel.program[static_cast<std::size_t>(mLabelSlots[slot] - 1)].label == name)
            {
                return mLabelSlots[slot] - 1;
            }
        }
    }
    error("\n***************** Label %s not found ***\n\n", aName);
    return 0;
}
