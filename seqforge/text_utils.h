// Small helpers for the fixed-size, zero-terminated texts of the assembler model.
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace text
{

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Copies at most capacity - 1 characters of [begin, begin + length) and terminates.
template <std::size_t N>
void copyCut(char (&dest)[N], const char* begin, std::size_t length)
{
    if (length > N - 1)
    {
        length = N - 1;
    }
    std::memmove(dest, begin, length);
    dest[length] = '\0';
}

template <std::size_t N>
void copyCut(char (&dest)[N], const char* source)
{
    copyCut(dest, source, std::strlen(source));
}

// The blank- or tab-separated token that starts at or after *cursor, which moves past it; false at the end.
inline bool nextToken(const char*& cursor, const char*& begin, std::size_t& length)
{
    while (isBlank(*cursor))
    {
        ++cursor;
    }
    if (*cursor == '\0')
    {
        return false;
    }
    begin = cursor;
    while (*cursor != '\0' && !isBlank(*cursor))
    {
        ++cursor;
    }
    length = static_cast<std::size_t>(cursor - begin);
    return true;
}

// <cctype> classifiers take unsigned char values; source files may hold any byte.
inline bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
inline bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
inline bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// strtol and strtoul as the 32-bit board computes them (its long is 32 bits): out-of-range text clamps to the
// 32-bit limits, so a source assembles to the same words on the board and on a PC.
inline std::int32_t parseLong32(const char* s, int base)
{
    const long long value = std::strtoll(s, nullptr, base);
    if (value > INT32_MAX)
    {
        return INT32_MAX;
    }
    if (value < INT32_MIN)
    {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

inline std::uint32_t parseULong32(const char* s, int base)
{
    errno = 0;
    const unsigned long long value = std::strtoull(s, nullptr, base);
    // strtoul negates a leading minus in the unsigned type: -1 reads as the largest value, as on the board.
    const bool negative = value > UINT32_MAX && value >= ULLONG_MAX - UINT32_MAX;
    if (errno == ERANGE || (value > UINT32_MAX && !negative))
    {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(value);
}

// A set of byte values, as a 256-bit mask.
class tcByteSet
{
public:
    void add(const char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            mBits[byte / 64] |= std::uint64_t{1} << (byte % 64);
        }
    }
    bool has(char c) const
    {
        const auto byte = static_cast<unsigned char>(c);
        return (mBits[byte / 64] >> (byte % 64) & 1u) != 0;
    }
    bool sharesAny(const tcByteSet& other) const
    {
        return ((mBits[0] & other.mBits[0]) | (mBits[1] & other.mBits[1]) | (mBits[2] & other.mBits[2]) |
                (mBits[3] & other.mBits[3])) != 0;
    }
    void clear() { mBits[0] = mBits[1] = mBits[2] = mBits[3] = 0; }

private:
    std::uint64_t mBits[4] = {};
};

}  // namespace text
