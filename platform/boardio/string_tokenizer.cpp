// tcStringTokenizer: tokens between separators, and their reading as integers.
#include "boardio/string_tokenizer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

tcStringTokenizer::tcStringTokenizer(std::string aText, char aSeparator)
    : mText(std::move(aText)),
      mSeparator(aSeparator),
      mPosition(0)
{
    // Leading separators are skipped at once, so hasNext() is true only when a token actually
    // remains.
    skipSeparators();
}

void tcStringTokenizer::skipSeparators()
{
    while (mPosition < mText.size() && mText[mPosition] == mSeparator)
    {
        ++mPosition;
    }
}

bool tcStringTokenizer::hasNext() const { return mPosition < mText.size(); }

std::string tcStringTokenizer::next()
{
    // find gives npos when no separator follows, and min turns that into the text's end, so the
    // last token runs to the end. With nothing left, this yields an empty token.
    const std::size_t end = std::min(mText.find(mSeparator, mPosition), mText.size());
    std::string token = mText.substr(mPosition, end - mPosition);
    mPosition = end;
    // mPosition is kept at a token's start or at the end. For "1  2 ", the first token leaves it
    // at index 1, which moves on to 3; the second token ends at 4, which moves on to 5, the end.
    skipSeparators();
    return token;
}

bool tcStringTokenizer::nextInt(int* apValue)
{
    if (!hasNext())
    {
        return false;
    }
    const std::string token = next();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(token.c_str(), &end, 10);
    // strtol also skips leading white space, which a token of a blank-separated text never holds anyway.
    if (end == token.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    {
        return false;
    }
    // A null pointer only checks and skips the token.
    if (apValue != nullptr)
    {
        *apValue = static_cast<int>(value);
    }
    return true;
}
