// The dump command: a compiled timing file's header, symbol tables and microcode printed on standard output.
#include "seqforge/dump_command.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "seqforge/input_file.h"
#include "seqforge/listing.h"
#include "seqforge/little_endian.h"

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

// A file read with another description than it was written with decodes without complaint into nonsense; what
// the file itself can tell is checked: its size against the record, and the checksum over the bytes before it.
void WarnOfAnotherLayout(const char* apPath, const tsInputRecord& aRecord, const tsDataField* apDataFields)
{
    const std::uint64_t recordSize = RecordSize(apDataFields);
    if (aRecord.fileSize != recordSize)
    {
        std::fprintf(stderr,
                     "Warning: %s holds %" PRIu64 " bytes, but the output description lays out %" PRIu64
                     ": was it written with another description (-d)?\n",
                     apPath, aRecord.fileSize, recordSize);
    }
    std::uint64_t offset = 0;
    std::uint32_t sum = 0;
    for (const tsDataField* field = apDataFields; field->type != eeFieldTerminate; ++field)
    {
        if (field->type == eeFieldChecksum)
        {
            const std::uint32_t stored = ReadLittleEndian32(aRecord.bytes.data() + offset);
            if (stored != sum)
            {
                std::fprintf(stderr,
                             "Warning: %s: checksum 0x%08" PRIX32 " differs from the sum 0x%08" PRIX32
                             " of the bytes before it\n",
                             apPath, stored, sum);
            }
            return;  // a second checksum field would cover the first
        }
        const std::uint32_t size = FieldSize(*field);
        for (std::uint32_t i = 0; i < size; ++i)
        {
            sum += aRecord.bytes[static_cast<std::size_t>(offset) + i];
        }
        offset += size;
    }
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
