// Warnings about a compiled file read with another description than it was written with.
#pragma once

#include "seqforge/data_fields.h"
#include "seqforge/input_file.h"

// A file read with another description than it was written with decodes without complaint into nonsense; what
// the file itself can tell is checked and warned of on standard error: its size against the record, and the
// checksum over the bytes before it.
void WarnOfAnotherLayout(const char* apPath, const tsInputRecord& aRecord, const tsDataField* apDataFields);
