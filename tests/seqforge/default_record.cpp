// Encodes compiled timing records in the built-in default layout.
#include "tests/seqforge/default_record.h"

#include <algorithm>
#include <fstream>
#include <numeric>

#include "seqforge/little_endian.h"

std::vector<std::uint8_t> EncodeDefaultRecord(const tsDefaultRecord& aRecord)
{
    // Zero-filled, so bytes 0 and 1, which no field of tsDefaultRecord sets, stay 0, and a short
    // name is followed by zero bytes.
    std::vector<std::uint8_t> bytes(kDefaultRecordSize);
    WriteLittleEndian16(&bytes[kDefaultTimingVersionOffset], aRecord.timingVersion);
    // Every one of the kDefaultProgramWords slots is written whatever programLength says: three
    // program words leave kEmptyProgramWord in slots 3 to 1023.
    for (size_t i = 0; i < kDefaultProgramWords; ++i)
    {
        WriteLittleEndian32(&bytes[kDefaultProgramOffset + 4 * i],
                            i < aRecord.program.size() ? aRecord.program[i] : kEmptyProgramWord);
    }
    for (size_t i = 0; i < aRecord.addresses.size(); ++i)
    {
        WriteLittleEndian32(&bytes[kDefaultAddressOffset + 4 * i], aRecord.addresses[i]);
    }
    WriteLittleEndian32(&bytes[kDefaultProgramLengthOffset], aRecord.programLength);
    // The name is cut to kDefaultNameLength bytes, so a 32-byte name has no terminating zero.
    std::copy_n(aRecord.name.begin(), std::min<size_t>(aRecord.name.size(), kDefaultNameLength),
                bytes.begin() + kDefaultNameOffset);
    // Summed last, over the finished bytes before the checksum, as an unsigned 32-bit total.
    WriteLittleEndian32(&bytes[kDefaultChecksumOffset],
                        std::accumulate(bytes.begin(), bytes.begin() + kDefaultChecksumOffset, 0u));
    return bytes;
}

void WriteBytes(const std::string& aPath, const std::vector<std::uint8_t>& aBytes)
{
    std::ofstream(aPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}
