// The dump command: a compiled timing file's header, symbol tables and microcode printed on standard output.
#include "seqforge/dump_command.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "seqforge/input_file.h"
#include "seqforge/layout_warnings.h"
#include "seqforge/listing.h"

namespace
{

// The program length as the file stores it, or the model's when the description lays out no such field.
std::uint32_t StoredProgramLength(const tcTimingCompiler& aCompiler, const tsInputRecord& aRecord,
                                  const tsDataField* apDataFields)
{
    for (const tsDataField* field = apDataFields; field->type != eeFieldTerminate; ++field)
    {
        if (field->type == eeFieldProgramLength)
        {
            return static_cast<std::uint32_t>(GetFieldValue("programlength", "", aRecord.bytes.data(), apDataFields));
        }
    }
    return static_cast<std::uint32_t>(aCompiler.programLength());
}

}  // namespace

int RunDumpCommand(tcTimingCompiler& arCompiler, const char* apPath, const tsDataField* apDataFields)
{
    arCompiler.Reset();
    tsInputRecord record;
    if (!arCompiler.ReadCompiledRecord(apPath, apDataFields, record))
    {
        return -1;
    }
    arCompiler.DecodeOutputData(record.bytes.data(), apDataFields);
    WarnOfAnotherLayout(apPath, record, apDataFields);
    std::printf("Compiled Timing File: <%s>\n", apPath);
    std::printf("   Message Version = %u\n", static_cast<unsigned>(arCompiler.messageVersion()));
    std::printf("   Timing Version = 0x%04x\n", static_cast<unsigned>(arCompiler.timingVersion()));
    std::printf("   Name = %s\n", arCompiler.name());
    std::printf("   Base = %s\n", arCompiler.base());
    std::printf("   Clock Period = %.3f nsec\n", static_cast<double>(arCompiler.clockPeriod()));
    const std::uint32_t storedLength = StoredProgramLength(arCompiler, record, apDataFields);
    if (storedLength > static_cast<std::uint32_t>(timing::kProgramCapacity))
    {
        std::printf("   Program Length = %" PRIu32 " (out of range: a program holds at most %d words)\n", storedLength,
                    timing::kProgramCapacity);
    }
    else
    {
        std::printf("   Program Length = %" PRIu32 "\n", storedLength);
    }
    WriteSymbolTables(stdout, arCompiler, true);
    std::printf("\n\n======= MicroCode ======\n");
    std::fflush(stdout);

    std::vector<std::uint32_t> words(static_cast<size_t>(arCompiler.programLength()));
    for (size_t i = 0; i < words.size(); ++i)
    {
        words[i] = arCompiler.entry(static_cast<int>(i)).word;
    }
    // An illegal word ends the listing with its message; the file itself was read, so the dump succeeded.
    DecodeMicroCode(static_cast<std::uint32_t>(words.size()), words.data(), true, stdout);
    return 0;
}
