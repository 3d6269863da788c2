// The first-pass preprocessor: #define substitution and the #repeat count of a stored line.
#include "seqforge/timing_compiler.h"

#include <algorithm>
#include <cstring>

#include "seqforge/text_utils.h"

using timing::kTextSize;

namespace
{

constexpr char kDefine[] = "#define";
constexpr char kRepeat[] = "#repeat";
constexpr std::size_t kDirectiveLength = 7;

// Most lines are no directive at all, which their first byte tells without a call.
bool startsWith(const char* aLine, const char* aWord)
{
    return aLine[0] == aWord[0] && std::strncmp(aLine, aWord, kDirectiveLength) == 0;
}

// The count after "#repeat": skips the directive, the character after it and anything up to a letter or digit.
int repeatCount(const char* aLine)
{
    const char* p = aLine + kDirectiveLength;
    if (*p != '\0')
    {
        ++p;
    }
    while (*p != '\0' && !text::isAlnum(*p))
    {
        ++p;
    }
    if (*p == '\0')
    {
        return 1;
    }
    return text::parseLong32(p, 10);
}

}  // namespace

int tcTimingCompiler::PreprocessLine(char* aLine)
{
    if (startsWith(aLine, kDefine))
    {
        handleDefine(aLine);
        return 1;
    }
    for (int cut = mModel.defines.substitute(aLine); cut > 0; --cut)
    {
        error("\n***** Line longer than %d characters after #define substitution, cut\n\n", kTextSize - 1);
    }
    if (startsWith(aLine, kRepeat))
    {
        return repeatCount(aLine);
    }
    if (startsWith(aLine, kDefine))
    {
        handleDefine(aLine);
    }
    return 1;
}

void tcTimingCompiler::handleDefine(const char* aLine)
{
    if (mModel.defines.full())
    {
        mMessage("\n******* Too many #defines ***\n\n");
        return;
    }
    const char* p = aLine + kDirectiveLength;
    if (*p == '\0' || *++p == '\0')
    {
        return;
    }
    while (*p != '\0' && !text::isAlpha(*p))
    {
        ++p;
    }
    if (*p == '\0')
    {
        return;
    }
    const char* nameEnd = p;
    while (*nameEnd != '\0' && !text::isSpace(*nameEnd))
    {
        ++nameEnd;
    }
    const char* value = nameEnd;
    if (*nameEnd != '\0')
    {
        value = nameEnd + 1;
        if (text::isSpace(*value))
        {
            while (*value != '\0' && !text::isAlnum(*value))
            {
                ++value;
            }
        }
    }
    mModel.defines.add(p, static_cast<std::size_t>(nameEnd - p), value);
}
