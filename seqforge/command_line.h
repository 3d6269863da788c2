// The seqforge command line: options, the output description in force, command dispatch and exit status.
#pragma once

#include <cstdint>

// Runs one seqforge invocation and returns the process exit status (0 to 255). Can be called repeatedly in
// one process: option parsing starts afresh on every call.
int RunSeqforge(int argc, char** argv);

// The core address given with -a, read as hexadecimal with or without "0x"; 0 when absent or unparsable.
std::uint32_t ParseCoreAddress(const char* aText);
