// Resolution of a program's target labels and composition of its words.
#include "seqforge/program_resolution.h"

#include "seqforge/microcode.h"

// A target that no label matches resolves to 0, so its word below gets its bare argument. Entries
// with no target keep resolvedTarget as it was.
std::vector<const tsProgramEntry*> ResolveProgram(std::vector<tsProgramEntry>& arProgram, const tcLabelIndex& aLabels)
{
    std::vector<const tsProgramEntry*> unresolved;
    for (tsProgramEntry& entry : arProgram)
    {
        if (entry.target.empty())
        {
            continue;
        }
        const int index = aLabels.find(arProgram, entry.target);
        entry.resolvedTarget = index < 0 ? 0 : index;
        if (index < 0)
        {
            unresolved.push_back(&entry);
        }
    }
    // Words are composed only after every target is set. For example, argument 2 with a target at
    // entry 5 composes with 7.
    for (tsProgramEntry& entry : arProgram)
    {
        entry.word =
            microcode::composeWord(entry.opcode, entry.keep, entry.argument + entry.resolvedTarget, entry.vector);
    }
    return unresolved;
}
