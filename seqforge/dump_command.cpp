// The dump command: a compiled timing file's header, symbol tables and microcode printed on standard output.
#include "seqforge/dump_command.h"

#include <cstdio>
#include <vector>

#include "seqforge/listing.h"

int RunDumpCommand(tcTimingCompiler& arCompiler, const char* apPath, const tsDataField* apDataFields)
{
    if (arCompiler.ReadCompiledFile(apPath, apDataFields) != 0)
    {
        return -1;
    }
    std::printf("Compiled Timing File: <%s>\n", apPath);
    std::printf("   Message Version = %u\n", static_cast<unsigned>(arCompiler.messageVersion()));
    std::printf("   Timing Version = 0x%04x\n", static_cast<unsigned>(arCompiler.timingVersion()));
    std::printf("   Name = %s\n", arCompiler.name());
    std::printf("   Base = %s\n", arCompiler.base());
    std::printf("   Clock Period = %.3f nsec\n", static_cast<double>(arCompiler.clockPeriod()));
    std::printf("   Program Length = %d\n", static_cast<int>(arCompiler.programLength()));
    WriteSymbolTables(stdout, arCompiler, true);
    std::printf("\n\n======= MicroCode ======\n");
    std::fflush(stdout);

    std::vector<uint32_t> words(static_cast<size_t>(arCompiler.programLength()));
    for (size_t i = 0; i < words.size(); ++i)
    {
        words[i] = arCompiler.entry(static_cast<int>(i)).word;
    }
    // An illegal word ends the listing with its message; the file itself was read, so the dump succeeded.
    DecodeMicroCode(static_cast<uint32_t>(words.size()), words.data(), true, stdout);
    return 0;
}
