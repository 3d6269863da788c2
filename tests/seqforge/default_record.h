// Compiled timing records in the built-in default layout, built byte by byte for the loader's tests and benches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct tsDefaultRecord
{
    std::vector<uint32_t> program;        // the first words of the program field; the rest hold 0xA0000000
    uint32_t programLength = 0;           // as stored, whether or not it matches the words given
    std::array<uint32_t, 4> addresses{};  // Addr1 to Addr4
    std::string name;
    uint16_t timingVersion = 0;
};

constexpr uint32_t kDefaultRecordSize = 4156;

// The 4156 bytes of the record, checksum included.
std::vector<uint8_t> EncodeDefaultRecord(const tsDefaultRecord& aRecord);

void WriteBytes(const std::string& aPath, const std::vector<uint8_t>& aBytes);
