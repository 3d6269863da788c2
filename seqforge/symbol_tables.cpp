// Lookups by name in the assembler model: program labels (through a hash index), and the opcode, address,
// variable and string-variable tables.
#include "seqforge/timing_compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using timing::kTableSlots;

namespace
{

// Tables of exported labels end at their first slot whose value is 0.
int findByValueEnd(const std::int32_t* aValues, const char (*aNames)[timing::kTextSize], const char* aName)
{
    for (int slot = 0; slot < kTableSlots && aValues[slot] != 0; ++slot)
    {
        if (std::strcmp(aNames[slot], aName) == 0)
        {
            return slot;
        }
    }
    return -1;
}

// Variable tables end at their first slot without a name.
int findByNameEnd(const char (*aNames)[timing::kTextSize], const char* aName)
{
    for (int slot = 0; slot < kTableSlots && aNames[slot][0] != '\0'; ++slot)
    {
        if (std::strcmp(aNames[slot], aName) == 0)
        {
            return slot;
        }
    }
    return -1;
}

}  // namespace

int tcTimingCompiler::FindOpcode(const char* aName) const
{
    return findByValueEnd(mModel->opcodeValues, mModel->opcodeNames, aName);
}

int tcTimingCompiler::FindAddress(const char* aName) const
{
    return findByValueEnd(mModel->addressValues, mModel->addressNames, aName);
}

int tcTimingCompiler::FindVariable(const char* aName) const { return findByNameEnd(mModel->variableNames, aName); }

int tcTimingCompiler::FindStringVariable(const char* aName) const
{
    return findByNameEnd(mModel->stringVariableNames, aName);
}

int tcTimingCompiler::GetVariable(const char* aName) const
{
    const int slot = FindVariable(aName);
    return slot < 0 ? -1 : static_cast<int>(mModel->variableValues[slot]);
}

float tcTimingCompiler::GetVariableFloat(const char* aName) const
{
    const int slot = FindVariable(aName);
    if (slot < 0)
    {
        return -1.0f;
    }
    float value;
    std::memcpy(&value, &mModel->variableValues[slot], sizeof value);
    return value;
}

const char* tcTimingCompiler::GetStringVariable(const char* aName) const
{
    const int slot = FindStringVariable(aName);
    return slot < 0 ? timing::kUndefinedString : mModel->stringVariableValues[slot];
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
        const char* label = mModel->program[i].label;
        if (label[0] == '\0')
        {
            continue;
        }
        std::size_t slot = labelHash(label) % kLabelSlots;
        while (mLabelSlots[slot] != 0 && std::strcmp(mModel->program[mLabelSlots[slot] - 1].label, label) != 0)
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
        for (std::size_t slot = labelHash(aName) % kLabelSlots; mLabelSlots[slot] != 0; slot = (slot + 1) % kLabelSlots)
        {
            if (std::strcmp(mModel->program[mLabelSlots[slot] - 1].label, aName) == 0)
            {
                return mLabelSlots[slot] - 1;
            }
        }
    }
    error("\n***************** Label %s not found ***\n\n", aName);
    return 0;
}
