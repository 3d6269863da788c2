// The commands of seqforge that drive the timing-generator core through /dev/mem: load, verify and decode.
#pragma once

#include <cstdint>

#include "seqforge/data_fields.h"

// Loads a compiled timing file into the core at aAddress and prints it decoded; the command's exit status.
int RunLoadCommand(std::uint32_t aAddress, const char* aPath, const tsDataField* apDataFields);

// Compares the core's RAM at aAddress with the program of a compiled timing file: 0 when every word matches, 1
// when some differ (each printed), -1 when the file or the RAM could not be read.
int RunVerifyCommand(std::uint32_t aAddress, const char* aPath, const tsDataField* apDataFields);

// Prints the microcode that the core at aAddress holds; the command's exit status.
int RunDecodeCommand(std::uint32_t aAddress);
