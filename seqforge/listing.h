// Texts of the program listing that other outputs share.
#pragma once

#include <cstdio>

#include "seqforge/timing_compiler.h"

// The opcode, address, variable and string-variable tables as the listing shows them; with aFloatReadings each
// variable also shows its bits read as a float.
void WriteSymbolTables(std::FILE* apFile, const tcTimingCompiler& aCompiler, bool aFloatReadings);
