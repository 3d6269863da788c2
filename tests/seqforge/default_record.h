// Compiled timing records in the built-in default layout, built byte by byte for the loader's tests and benches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The default layout, as byte offsets from the start of the record: message and timing version (16 bits each), the
// program field, Addr1 to Addr4, the program length, the name and the checksum of every byte before it.
constexpr std::uint32_t kDefaultTimingVersionOffset = 2;
constexpr std::uint32_t kDefaultProgramOffset = 4;
constexpr std::uint32_t kDefaultProgramWords = 1024;  // words in the program field, whatever the program length says
constexpr std::uint32_t kDefaultAddressOffset = kDefaultProgramOffset + 4 * kDefaultProgramWords;
constexpr std::uint32_t kDefaultAddresses = 4;
constexpr std::uint32_t kDefaultProgramLengthOffset = kDefaultAddressOffset + 4 * kDefaultAddresses;
constexpr std::uint32_t kDefaultNameOffset = kDefaultProgramLengthOffset + 4;
constexpr std::uint32_t kDefaultNameLength = 32;
constexpr std::uint32_t kDefaultChecksumOffset = kDefaultNameOffset + kDefaultNameLength;
constexpr std::uint32_t kDefaultRecordSize = kDefaultChecksumOffset + 4;

// What the assembler puts in the program slots it does not fill: a word of no opcode, which decodes as illegal.
constexpr std::uint32_t kEmptyProgramWord = 0xA0000000;

struct tsDefaultRecord
{
    std::vector<std::uint32_t> program;  // the first words of the program field; the rest hold kEmptyProgramWord
    std::uint32_t programLength = 0;     // as stored, whether or not it matches the words given
    std::array<std::uint32_t, kDefaultAddresses> addresses{};  // Addr1 to Addr4
    std::string name;
    std::uint16_t timingVersion = 0;
};

// The kDefaultRecordSize bytes of the record, checksum included.
std::vector<std::uint8_t> EncodeDefaultRecord(const tsDefaultRecord& aRecord);

void WriteBytes(const std::string& aPath, const std::vector<std::uint8_t>& aBytes);
