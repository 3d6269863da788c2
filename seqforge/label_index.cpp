// tcLabelIndex: labels hashed with FNV-1a into open-addressing slots.
#include "seqforge/label_index.h"

namespace
{

std::size_t LabelHash(std::string_view aLabel)
{
    // FNV-1a in 32 bits: the standard offset basis, then for each byte an xor followed by a
    // multiply by the FNV prime.
    std::uint32_t hash = 2166136261u;
    for (const char c : aLabel)
    {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace

void tcLabelIndex::build(const std::vector<tsProgramEntry>& aProgram)
{
    mSlots.fill(0);
    for (std::size_t i = 0; i < aProgram.size(); ++i)
    {
        const std::string& label = aProgram[i].label;
        if (label.empty())
        {
            continue;
        }
        std::size_t slot = LabelHash(label) % kSlots;
        // Linear probing stops at a free slot or at one that already holds this label. In the
        // second case the earlier entry stays, so the first wins.
        while (mSlots[slot] != 0 && aProgram[static_cast<std::size_t>(mSlots[slot] - 1)].label != label)
        {
            slot = (slot + 1) % kSlots;
        }
        if (mSlots[slot] == 0)
        {
            mSlots[slot] = static_cast<std::int16_t>(i + 1);
        }
    }
}

int tcLabelIndex::find(const std::vector<tsProgramEntry>& aProgram, std::string_view aName) const
{
    if (aName.empty())
    {
        return -1;
    }
    // Follows the same probe sequence as build; reaching a free slot means the name was never
    // inserted.
    for (std::size_t slot = LabelHash(aName) % kSlots; mSlots[slot] != 0; slot = (slot + 1) % kSlots)
    {
        const int index = mSlots[slot] - 1;
        if (aProgram[static_cast<std::size_t>(index)].label == aName)
        {
            return index;
        }
    }
    return -1;
}
