// The commands of seqforge that drive the timing-generator core through /dev/mem: load and decode.
#pragma once

#include <cstdint>

#include "data_fields.h"

// Loads a compiled timing file into the core at aAddress and prints it decoded; the command's exit status.
int RunLoadCommand(uint32_t aAddress, const char* aPath, const tsDataField* apDataFields);

// Prints the microcode that the core at aAddress holds; the command's exit status.
int RunDecodeCommand(uint32_t aAddress);
