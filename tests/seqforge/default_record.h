// Compiled timing records in the built-in default layout, built byte by byte for the loader's tests and benches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct tsDefaultRecord
{
    std::vector<uint32_t> program;        // the first words of the program field; the rest hold kEmptyProgramWord
    uint32_t programLength = 0;           // as stored, whether or not it matches the words given
    std::array<uint32_t, 4> addresses{};  // Addr1 to Addr4
    std::string name;
    uint16_t timingVersion = 0;
};

constexpr uint32_t kDefaultRecordSize = 4156;
// Words in the program field, whatever the program length says.
constexpr uint32_t kDefaultProgramWords = 1024;
// What the assembler puts in the program slots it does not fill: a word of no opcode, which decodes as illegal.
constexpr uint32_t kEmptyProgramWord = 0xA0000000;

// The 4156 bytes of the record, checksum included.
std::vector<uint8_t> EncodeDefaultRecord(const tsDefaultRecord& aRecord);

void WriteBytes(const std::string& aPath, const std::vector<uint8_t>& aBytes);
