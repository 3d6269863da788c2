// Lookups by name in the opcode, address, variable and string-variable tables of the assembler model.
#include "seqforge/timing_compiler.h"

#include <cstring>

using timing::kTableSlots;

namespace
{

// Tables of exported labels end at their first slot whose value is 0.
int findByValueEnd(const int32_t* values, const char (*names)[timing::kTextSize], const char* name)
{
    for (int slot = 0; slot < kTableSlots && values[slot] != 0; ++slot)
        if (std::strcmp(names[slot], name) == 0)
            return slot;
    return -1;
}

// Variable tables end at their first slot without a name.
int findByNameEnd(const char (*names)[timing::kTextSize], const char* name)
{
    for (int slot = 0; slot < kTableSlots && names[slot][0] != '\0'; ++slot)
        if (std::strcmp(names[slot], name) == 0)
            return slot;
    return -1;
}

}  // namespace

int tcTimingCompiler::FindOpcode(const char* name) const
{
    return findByValueEnd(mModel->opcodeValues, mModel->opcodeNames, name);
}

int tcTimingCompiler::FindAddress(const char* name) const
{
    return findByValueEnd(mModel->addressValues, mModel->addressNames, name);
}

int tcTimingCompiler::FindVariable(const char* name) const { return findByNameEnd(mModel->variableNames, name); }

int tcTimingCompiler::FindStringVariable(const char* name) const
{
    return findByNameEnd(mModel->stringVariableNames, name);
}

int tcTimingCompiler::GetVariable(const char* name) const
{
    const int slot = FindVariable(name);
    return slot < 0 ? -1 : static_cast<int>(mModel->variableValues[slot]);
}

float tcTimingCompiler::GetVariableFloat(const char* name) const
{
    const int slot = FindVariable(name);
    if (slot < 0)
        return -1.0f;
    float value;
    std::memcpy(&value, &mModel->variableValues[slot], sizeof value);
    return value;
}

const char* tcTimingCompiler::GetStringVariable(const char* name) const
{
    const int slot = FindStringVariable(name);
    return slot < 0 ? timing::kUndefinedString : mModel->stringVariableValues[slot];
}
