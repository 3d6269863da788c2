// tcStoredLines: the packed block of stored source lines.
#include "seqforge/stored_lines.h"

#include <cstring>

tcStoredLines::tcStoredLines()
    : mText(new char[kBytes])  // make_unique would clear it
{
}

void tcStoredLines::add(const char* apText)
{
    const std::size_t bytes = strnlen(apText, text::kMaxTextLength) + 1;
    mStarts[static_cast<std::size_t>(mCount++)] = static_cast<std::uint32_t>(mUsed);
    std::memcpy(mText.get() + mUsed, apText, bytes - 1);
    mText[mUsed + bytes - 1] = '\0';
    mUsed += bytes;
}
