// The dump command: what a compiled timing file holds, read without hardware.
#pragma once

#include "seqforge/data_fields.h"
#include "seqforge/timing_compiler.h"

// Reads the compiled file at aPath laid out by apDataFields into the compiler's model and prints its header
// fields, symbol tables and decoded microcode on standard output; 0, or -1 when the file could not be read.
int RunDumpCommand(tcTimingCompiler& arCompiler, const char* apPath, const tsDataField* apDataFields);
