// Placeholder until the core driver exists: both commands refuse honestly instead of pretending to work.
#include "core_commands.h"

#include <cstdio>

int RunLoadCommand(uint32_t, const char*, const tsDataField*)
{
    std::fputs("load: the timing-generator core driver is not built yet\n", stderr);
    return -1;
}

int RunDecodeCommand(uint32_t)
{
    std::fputs("decode: the timing-generator core driver is not built yet\n", stderr);
    return -1;
}
