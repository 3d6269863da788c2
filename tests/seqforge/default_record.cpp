// Encodes compiled timing records in the built-in default layout.
#include "default_record.h"

#include <algorithm>
#include <fstream>
#include <numeric>

#include "little_endian.h"

namespace
{

constexpr size_t kProgramOffset = 4;
constexpr size_t kAddressOffset = kProgramOffset + 4 * kDefaultProgramWords;
constexpr size_t kProgramLengthOffset = kAddressOffset + 16;
constexpr size_t kNameOffset = kProgramLengthOffset + 4;
constexpr size_t kNameLength = 32;
constexpr size_t kChecksumOffset = kNameOffset + kNameLength;

}  // namespace

std::vector<uint8_t> EncodeDefaultRecord(const tsDefaultRecord& aRecord)
{
    std::vector<uint8_t> bytes(kDefaultRecordSize);
    WriteLittleEndian16(&bytes[2], aRecord.timingVersion);
    for (size_t i = 0; i < kDefaultProgramWords; ++i)
    {
        WriteLittleEndian32(&bytes[kProgramOffset + 4 * i],
                            i < aRecord.program.size() ? aRecord.program[i] : kEmptyProgramWord);
    }
    for (size_t i = 0; i < aRecord.addresses.size(); ++i)
    {
        WriteLittleEndian32(&bytes[kAddressOffset + 4 * i], aRecord.addresses[i]);
    }
    WriteLittleEndian32(&bytes[kProgramLengthOffset], aRecord.programLength);
    std::copy_n(aRecord.name.begin(), std::min(aRecord.name.size(), kNameLength), bytes.begin() + kNameOffset);
    WriteLittleEndian32(&bytes[kChecksumOffset], std::accumulate(bytes.begin(), bytes.begin() + kChecksumOffset, 0u));
    return bytes;
}

void WriteBytes(const std::string& aPath, const std::vector<uint8_t>& aBytes)
{
    std::ofstream(aPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}
