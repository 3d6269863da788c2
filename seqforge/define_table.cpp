// tcDefineTable: defines kept with what finds their names quickly, and their substitution in a line.
#include "seqforge/define_table.h"

#include <algorithm>
#include <cstring>

using timing::kTextSize;

tcDefineTable::tcDefineTable()
{
    static constexpr char kName[] = "PROGRAMSIZE";
    add(kName, sizeof kName - 1, "1024");
}

const tsDefine& tcDefineTable::operator[](int aIndex) const
{
    static const tsDefine kEmpty{};
    return aIndex >= 0 && aIndex < count() ? mDefines[static_cast<std::size_t>(aIndex)] : kEmpty;
}

void tcDefineTable::add(const char* apName, std::size_t aNameLength, const char* apValue)
{
    tsDefine& define = mDefines.emplace_back();
    text::copyCut(define.name, apName, aNameLength);
    text::copyCut(define.value, apValue);
    const std::string& name = define.name;
    mKeys.push_back({name.empty() ? '\0' : name.front(), name.empty() ? '\0' : name.back(), name.size()});
    mFirstBytes.add(name.data(), name.empty() ? 0 : 1);
}

int tcDefineTable::substitute(char* aLine) const
{
    int cut = 0;
    std::size_t lineLength = std::strlen(aLine);
    // A define can occur in a line only where the line holds its name's first and last bytes; most lines hold
    // the first byte of no define at all. Bytes that a replacement removes may stay marked.
    text::tcByteSet present;
    present.add(aLine, lineLength);
    if (!present.sharesAny(mFirstBytes))
    {
        return 0;
    }
    for (std::size_t i = 0; i < mDefines.size(); ++i)
    {
        const tsDefine& define = mDefines[i];
        const tsKey& key = mKeys[i];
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
            ++cut;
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
    return cut;
}
