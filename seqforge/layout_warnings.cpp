// Warnings about a compiled file read with another description: its size and its checksum.
#include "seqforge/layout_warnings.h"

#include <cinttypes>
#include <cstdio>

#include "seqforge/little_endian.h"

void WarnOfAnotherLayout(const char* apPath, const tsInputRecord& aRecord, const tsDataField* apDataFields)
{
    // The size check stands alone: a mismatch is warned of and the checksum is still checked.
    const std::uint64_t recordSize = RecordSize(apDataFields);
    if (aRecord.fileSize != recordSize)
    {
        std::fprintf(stderr,
                     "Warning: %s holds %" PRIu64 " bytes, but the output description lays out %" PRIu64
                     ": was it written with another description (-d)?\n",
                     apPath, aRecord.fileSize, recordSize);
    }
    std::uint64_t offset = 0;
    // A plain byte sum that wraps at 32 bits. With fields of 4 and 2 bytes before the checksum, it
    // adds bytes 0 to 5 and compares them with the value stored at offset 6, low byte first.
    std::uint32_t sum = 0;
    // Without a checksum field the loop just ends and no checksum warning is given.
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
