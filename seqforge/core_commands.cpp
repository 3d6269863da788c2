// The load, verify and decode commands: one timing-generator driver per command, on the core at the given address.
#include "seqforge/core_commands.h"

#include "seqforge/timing_generator.h"

int RunLoadCommand(std::uint32_t aAddress, const char* aPath, const tsDataField* apDataFields)
{
    tcTimingGenerator generator(aAddress);
    return generator.LoadCompiledTimingFile(aPath, true, apDataFields);
}

int RunVerifyCommand(std::uint32_t aAddress, const char* aPath, const tsDataField* apDataFields)
{
    tcTimingGenerator generator(aAddress);
    return generator.VerifyCompiledTimingFile(aPath, apDataFields);
}

int RunDecodeCommand(std::uint32_t aAddress)
{
    tcTimingGenerator generator(aAddress);
    // Whether the words are valid does not change the status; a RAM that could not be read does.
    return generator.DumpMicroCode(true) < 0 ? -1 : 0;
}
