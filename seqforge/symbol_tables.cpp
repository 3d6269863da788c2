// Lookups by name in the assembler model: program labels (through their index), and the opcode, address,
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
    // A missing variable reads as -1, and so does one whose bits are all ones once they are cast
    // to int.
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
    // The stored bits are copied into a float rather than converted, so they read as the real
    // value they encode.
    std::memcpy(&value, &mModel.variables[slot].bits, sizeof value);
    return value;
}

const char* tcTimingCompiler::GetStringVariable(const char* aName) const
{
    const int slot = FindStringVariable(aName);
    return slot < 0 ? timing::kUndefinedString : mModel.stringVariables[slot].value.c_str();
}

const tcLabelIndex& tcTimingCompiler::currentLabelIndex()
{
    if (!mLabelIndexCurrent)
    {
        // The index is rebuilt from the program only while mLabelIndexCurrent is false, so any
        // change to a label must clear that flag before the next lookup.
        mLabelIndex.build(mModel.program);
        mLabelIndexCurrent = true;
    }
    return mLabelIndex;
}

void tcTimingCompiler::reportMissingLabel(const char* aName)
{
    error("\n***************** Label %s not found ***\n\n", aName);
}

int tcTimingCompiler::FindLabel(const char* aName)
{
    const int index = currentLabelIndex().find(mModel.program, aName);
    if (index >= 0)
    {
        return index;
    }
    // A missing label is reported and counted through error(), then resolves to entry 0 so that
    // assembly can go on.
    reportMissingLabel(aName);
    return 0;
}
