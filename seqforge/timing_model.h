// The values a compilation produces: program entries, defines, exported labels and variables, and the symbol
// tables that hold them within their fixed capacities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "seqforge/capacities.h"
#include "seqforge/define_table.h"
#include "seqforge/microcode.h"

namespace timing
{
constexpr const char* kUndefinedString = "NOT DEFINED";  // a string variable that was never defined
}  // namespace timing

// What the lines that are neither directives nor comments are: "#opcodes" and "#address" switch to their
// section, and nothing switches back.
enum teSectionMode : std::int32_t
{
    eeProgramLines = 1,
    eeOpcodeSection = 2,
    eeAddressSection = 3,
};

struct tsProgramEntry
{
    std::uint32_t vector = 0;
    std::string label;  // at most 255 characters, as every stored text
    teOpcode opcode = NO_OPCODE;
    std::string target;
    std::int32_t argument = 0;
    std::int32_t resolvedTarget = 0;
    std::uint32_t word = 0;
    std::uint8_t keep = 0;
};

// A label exported by the opcode or address section: its name and the program index it names. Index 0 marks a
// free slot, so the label of entry 0 does not stay.
struct tsExport
{
    std::string name;
    std::int32_t value = 0;
    bool isFree() const { return value == 0; }
};

// A #var: its name and 32 bits, an integer or the bit pattern of a float.
struct tsVariable
{
    std::string name;
    std::uint32_t bits = 0;
    bool isFree() const { return name.empty(); }
};

struct tsStringVariable
{
    std::string name;
    std::string value;
    bool isFree() const { return name.empty(); }
};

// One symbol table of at most timing::kTableSlots slots, filled in order. A slot whose content reads as free is
// taken again by the next symbol and, until then, ends the table for every walk and lookup; only the last slot
// can be such a one.
template <typename T>
class tcSymbolTable
{
public:
    bool full() const
    {
        return mSlots.size() == static_cast<std::size_t>(timing::kTableSlots) && !mSlots.back().isFree();
    }
    // The slot the next symbol fills; the table must not be full.
    T& take()
    {
        if (mSlots.empty() || !mSlots.back().isFree())
        {
            mSlots.emplace_back();
        }
        return mSlots.back();
    }
    // The first slot, up to the end of the table, whose name equals aName; -1 when none does.
    int find(const char* aName) const
    {
        for (std::size_t slot = 0; slot < mSlots.size() && !mSlots[slot].isFree(); ++slot)
        {
            if (mSlots[slot].name == aName)
            {
                return static_cast<int>(slot);
            }
        }
        return -1;
    }
    // A slot beyond those filled reads as an empty, free one.
    const T& operator[](int aSlot) const
    {
        static const T kFree{};
        return aSlot >= 0 && static_cast<std::size_t>(aSlot) < mSlots.size() ? mSlots[static_cast<std::size_t>(aSlot)]
                                                                             : kFree;
    }
    void clear() { mSlots.clear(); }

private:
    std::vector<T> mSlots;
};

// Everything a compilation produces; a reset puts each field back to the value it is given here.
struct tsTimingModel
{
    std::int32_t errorCount = 0;
    float clockPeriod = 1.0f;
    std::uint16_t timingVersion = 0;
    std::string name = "noname";
    std::string base = "nobase";
    std::string baseDirectory = ".";
    std::string nameSpace;
    teSectionMode sectionMode = eeProgramLines;
    std::int32_t programLength = 0;
    // All entries, accepted or not: the compiled file carries every word, and a refused line leaves its
    // vector, label and opcode in the entry the next line fills.
    std::vector<tsProgramEntry> program = std::vector<tsProgramEntry>(timing::kProgramCapacity);
    tcDefineTable defines;
    tcSymbolTable<tsExport> addresses;
    tcSymbolTable<tsExport> opcodes;
    tcSymbolTable<tsVariable> variables;
    tcSymbolTable<tsStringVariable> stringVariables;
    std::int32_t lineNumber = 0;
};
