// tcLabelIndex: the first program entry that carries each label, in a hash table built from the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "seqforge/timing_model.h"

class tcLabelIndex
{
public:
    // Indexes the labels of aProgram; of entries with the same label the first wins, and an empty one is none.
    void build(const std::vector<tsProgramEntry>& aProgram);
    // The index of the first entry of aProgram (the one built from) whose label is aName; -1 when none is.
    int find(const std::vector<tsProgramEntry>& aProgram, std::string_view aName) const;

private:
    // Open addressing in twice as many slots as entries, so every search ends at a free slot (each slot: entry
    // index + 1, or 0 when free).
    static constexpr std::size_t kSlots = 2 * timing::kProgramCapacity;
    std::array<std::int16_t, kSlots> mSlots{};
};
