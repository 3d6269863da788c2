// tcStoredLines: the lines of a timing source as the first pass stored and preprocessed them, for the second.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "seqforge/capacities.h"
#include "seqforge/text_utils.h"

class tcStoredLines
{
public:
    // One slot always stays empty to end the table, as in the stored-line format the tools have always used.
    static constexpr int kCapacity = timing::kLineSlots - 1;

    tcStoredLines();

    int count() const { return mCount; }
    bool full() const { return mCount == kCapacity; }
    // Stores a line of at most text::kMaxTextLength characters; the table must not be full.
    void add(const char* apText);
    // The second pass may cut a stored line where a colon ends it.
    char* line(int aIndex) { return mText.get() + mStarts[static_cast<std::size_t>(aIndex)]; }

private:
    // Packed one after another with their terminators in a block that holds the most any source can store; it
    // is not cleared, so only the pages the lines fill are ever touched.
    static constexpr std::size_t kBytes = std::size_t{kCapacity} * (text::kMaxTextLength + 1);
    std::unique_ptr<char[]> mText;
    std::array<std::uint32_t, kCapacity> mStarts;  // each stored line's offset in mText
    std::size_t mUsed = 0;
    int mCount = 0;
};
