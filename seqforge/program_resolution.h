// The last step of assembling: target labels resolved to entry indices, and every microcode word composed.
#pragma once

#include <vector>

#include "seqforge/label_index.h"
#include "seqforge/timing_model.h"

// Resolves the target of every entry of arProgram that names one to the index of the first entry carrying that
// label, as aLabels (built from arProgram) finds it, then composes every entry's word from its fields. A target
// that no entry carries resolves to 0; those entries are returned, in program order, for the caller to report.
std::vector<const tsProgramEntry*> ResolveProgram(std::vector<tsProgramEntry>& arProgram, const tcLabelIndex& aLabels);
