// Small helpers for the fixed-size, zero-terminated texts of the assembler model.
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "seqforge/capacities.h"

namespace text
{

inline bool isBlank(char aC) { return aC == ' ' || aC == '\t'; }

// Copies at most capacity - 1 characters of [begin, begin + length) and terminates.
template <std::size_t N>
void copyCut(char (&aDest)[N], const char* aBegin, std::size_t aLength)
{
    if (aLength > N - 1)
    {
        aLength = N - 1;
    }
    std::memmove(aDest, aBegin, aLength);
    aDest[aLength] = '\0';
}

template <std::size_t N>
void copyCut(char (&aDest)[N], const char* aSource)
{
    copyCut(aDest, aSource, std::strlen(aSource));
}

// The most characters a stored text holds.
constexpr std::size_t kMaxTextLength = timing::kTextSize - 1;

// Stores at most kMaxTextLength characters of [begin, begin + length).
inline void copyCut(std::string& arDest, const char* aBegin, std::size_t aLength)
{
    arDest.assign(aBegin, aLength < kMaxTextLength ? aLength : kMaxTextLength);
}

inline void copyCut(std::string& arDest, const char* aSource) { copyCut(arDest, aSource, std::strlen(aSource)); }

// The blank- or tab-separated token that starts at or after *cursor, which moves past it; false at the end.
inline bool nextToken(const char*& aCursor, const char*& aBegin, std::size_t& aLength)
{
    while (isBlank(*aCursor))
    {
        ++aCursor;
    }
    if (*aCursor == '\0')
    {
        return false;
    }
    aBegin = aCursor;
    while (*aCursor != '\0' && !isBlank(*aCursor))
    {
        ++aCursor;
    }
    aLength = static_cast<std::size_t>(aCursor - aBegin);
    return true;
}

// <cctype> classifiers take unsigned char values; source files may hold any byte.
// isalpha as the tool runs it, in the "C" locale (it sets no other): the ASCII letters, tested without a call.
inline bool isAlpha(char aC) { return static_cast<unsigned char>((aC | 0x20) - 'a') < 26; }
inline bool isAlnum(char aC) { return std::isalnum(static_cast<unsigned char>(aC)) != 0; }
inline bool isSpace(char aC) { return std::isspace(static_cast<unsigned char>(aC)) != 0; }

// strtol and strtoul as the 32-bit board computes them (its long is 32 bits): out-of-range text clamps to the
// 32-bit limits, so a source assembles to the same words on the board and on a PC.
inline std::int32_t parseLong32(const char* aS, int aBase)
{
    const long long value = std::strtoll(aS, nullptr, aBase);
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

inline std::uint32_t parseULong32(const char* aS, int aBase)
{
    errno = 0;
    const unsigned long long value = std::strtoull(aS, nullptr, aBase);
    // strtoul negates a leading minus in the unsigned type: -1 reads as the largest value, as on the board.
    const bool negative = value > UINT32_MAX && value >= ULLONG_MAX - UINT32_MAX;
    if (errno == ERANGE || (value > UINT32_MAX && !negative))
    {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(value);
}

// Whether the whole text is a decimal integer: an optional sign, then digits only.
inline bool isDecimalInteger(const char* aS)
{
    if (*aS == '+' || *aS == '-')
    {
        ++aS;
    }
    return *aS != '\0' && std::strspn(aS, "0123456789") == std::strlen(aS);
}

// A set of byte values, as a 256-bit mask.
class tcByteSet
{
public:
    void add(const char* aBytes, std::size_t aCount)
    {
        for (std::size_t i = 0; i < aCount; ++i)
        {
            const auto byte = static_cast<unsigned char>(aBytes[i]);
            mBits[byte / 64] |= std::uint64_t{1} << (byte % 64);
        }
    }
    bool has(char aC) const
    {
        const auto byte = static_cast<unsigned char>(aC);
        return (mBits[byte / 64] >> (byte % 64) & 1u) != 0;
    }
    bool sharesAny(const tcByteSet& aOther) const
    {
        return ((mBits[0] & aOther.mBits[0]) | (mBits[1] & aOther.mBits[1]) | (mBits[2] & aOther.mBits[2]) |
                (mBits[3] & aOther.mBits[3])) != 0;
    }
    void clear() { mBits[0] = mBits[1] = mBits[2] = mBits[3] = 0; }

private:
    std::uint64_t mBits[4] = {};
};

}  // namespace text
