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
    substituteDefines(aLine);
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

void tcTimingCompiler::syncDefineKeys()
{
    // Defines are only ever added between resets, so the keys of the new ones are appended.
    for (std::size_t i = mDefineKeys.size(); i < mModel.defines.size(); ++i)
    {
        const char* name = mModel.defines[i].name.c_str();
        const std::size_t length = mModel.defines[i].name.size();
        mDefineKeys.push_back({length > 0 ? name[0] : '\0', length > 0 ? name[length - 1] : '\0', length});
        mDefineFirstBytes.add(name, length > 0 ? 1 : 0);
    }
}

void tcTimingCompiler::substituteDefines(char* aLine)
{
    syncDefineKeys();
    std::size_t lineLength = std::strlen(aLine);
    // A define can occur in a line only where the line holds its name's first and last bytes; most lines hold
    // the first byte of no define at all. Bytes that a replacement removes may stay marked.
    text::tcByteSet present;
    present.add(aLine, lineLength);
    if (!present.sharesAny(mDefineFirstBytes))
    {
        return;
    }
    for (std::size_t i = 0; i < mModel.defines.size(); ++i)
    {
        const tsDefine& define = mModel.defines[i];
        const tsDefineKey& key = mDefineKeys[i];
        const std::size_t nameLength = key.length;
        if (nameLength > 0 && !(present.has(key.first) && present.has(key.last)))
        {
            continue;
        }
        char* found = std::strstr(aLine, define.name.c_str());
        if (found == nullptr)
        {
            continue;
        }
        const std::size_t valueLength = define.value.size();
        const std::size_t prefixLength = static_cast<std::size_t>(found - aLine);
        const std::size_t suffixLength = lineLength - prefixLength - nameLength;
        if (lineLength - nameLength + valueLength > kTextSize - 1)
        {
            error("\n***** Line longer than %d characters after #define substitution, cut\n\n", kTextSize - 1);
        }
        char result[kTextSize];
        text::copyCut(result, aLine, prefixLength);
        std::size_t length = prefixLength;
        const std::size_t valueTaken = std::min(valueLength, kTextSize - 1 - length);
        std::memcpy(result + length, define.value.data(), valueTaken);
        present.add(define.value.data(), valueTaken);
        length += valueTaken;
        const std::size_t suffixTaken = std::min(suffixLength, kTextSize - 1 - length);
        std::memcpy(result + length, found + nameLength, suffixTaken);
        length += suffixTaken;
        result[length] = '\0';
        std::memcpy(aLine, result, length + 1);
        lineLength = length;
    }
}

void tcTimingCompiler::handleDefine(const char* aLine)
{
    if (mModel.defines.size() >= static_cast<std::size_t>(timing::kTableSlots))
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
    tsDefine& define = mModel.defines.emplace_back();
    text::copyCut(define.name, p, static_cast<std::size_t>(nameEnd - p));
    text::copyCut(define.value, value);
}
