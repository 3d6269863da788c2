// The # directives of a timing source and the lines of its opcode and address sections.
#include "seqforge/timing_compiler.h"

#include <cstring>

#include "seqforge/text_utils.h"

using timing::kTableSlots;
using timing::kTextSize;

namespace
{

enum class teDirective
{
    eeBaseDir,
    eeBase,
    eeClock,
    eeNamespace,
    eeName,
    eeOpcodes,
    eeAddress,
    eeDefine,
    eeRepeat,
    eeVar,
    eeStringVar,
    eeVersion
};

struct tsDirectiveWord
{
    const char* word;
    std::size_t compared;  // a prefix of the word is enough, so the order below decides between prefixes
    teDirective directive;
};

constexpr tsDirectiveWord kDirectives[] = {
    {"#basedir", 8, teDirective::eeBaseDir},     {"#base", 5, teDirective::eeBase},
    {"#clock", 6, teDirective::eeClock},         {"#namespace", 10, teDirective::eeNamespace},
    {"#name", 5, teDirective::eeName},           {"#opcodes", 6, teDirective::eeOpcodes},
    {"#address", 6, teDirective::eeAddress},     {"#define", 7, teDirective::eeDefine},
    {"#repeat", 7, teDirective::eeRepeat},       {"#var", 4, teDirective::eeVar},
    {"#stringvar", 9, teDirective::eeStringVar}, {"#version", 8, teDirective::eeVersion},
};

// The blank-separated tokens after the directive word.
struct tsArguments
{
    char first[kTextSize] = "";
    char second[kTextSize] = "";
    bool hasFirst = false;
    bool hasSecond = false;

    explicit tsArguments(const char* line)
    {
        const char* cursor = line;
        const char* token;
        std::size_t length;
        text::nextToken(cursor, token, length);  // the directive word
        hasFirst = text::nextToken(cursor, token, length);
        if (hasFirst)
        {
            text::copyCut(first, token, length);
        }
        hasSecond = hasFirst && text::nextToken(cursor, token, length);
        if (hasSecond)
        {
            text::copyCut(second, token, length);
        }
    }
};

// The first run of characters that cannot belong to the word "#clock" or a separator.
bool clockArgument(const char* line, char (&run)[kTextSize])
{
    constexpr const char* kSkipped = "#clok \t";
    const char* begin = line;
    while (*begin != '\0' && std::strchr(kSkipped, *begin) != nullptr)
    {
        ++begin;
    }
    if (*begin == '\0')
    {
        return false;
    }
    const char* end = begin;
    while (*end != '\0' && std::strchr(kSkipped, *end) == nullptr)
    {
        ++end;
    }
    text::copyCut(run, begin, static_cast<std::size_t>(end - begin));
    return true;
}

std::uint32_t variableBits(const char* value)
{
    const std::size_t length = std::strlen(value);
    if (length > 2 && value[0] == '0' && value[1] == 'x')
    {
        return text::parseULong32(value + 2, 16);
    }
    if (length >= 2 && value[0] == 'f')
    {
        const float number = std::strtof(value + 1, nullptr);
        std::uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        return bits;
    }
    return static_cast<std::uint32_t>(text::parseLong32(value, 10));
}

}  // namespace

int tcTimingCompiler::ParseDirective(const char* line)
{
    const tsDirectiveWord* match = nullptr;
    for (const tsDirectiveWord& candidate : kDirectives)
    {
        if (std::strncmp(line, candidate.word, candidate.compared) == 0)
        {
            match = &candidate;
            break;
        }
    }
    if (match == nullptr)
    {
        error("\nUnknown #command.\n");
        return -3;
    }
    const tsArguments arguments(line);
    const auto setText = [&](char(&field)[kTextSize], const char* missing)
    {
        if (!arguments.hasFirst)
        {
            error(missing);
            return -1;
        }
        text::copyCut(field, arguments.first);
        return 0;
    };
    switch (match->directive)
    {
    case teDirective::eeBaseDir:
        return setText(mModel->baseDirectory, "\n#basedir not found.\n");
    case teDirective::eeBase:
        return setText(mModel->base, "\n#base not found.\n");
    case teDirective::eeNamespace:
        return setText(mModel->nameSpace, "\n#namespace not found.\n");
    case teDirective::eeName:
        return setText(mModel->name, "\n#name not found.\n");
    case teDirective::eeClock:
    {
        char run[kTextSize];
        if (!clockArgument(line, run))
        {
            error("\n#clock not found.\n");
            return -2;
        }
        mModel->clockPeriod = static_cast<float>(std::strtod(run, nullptr));
        return 0;
    }
    case teDirective::eeOpcodes:
        mModel->sectionMode = eeOpcodeSection;
        return 0;
    case teDirective::eeAddress:
        mModel->sectionMode = eeAddressSection;
        return 0;
    case teDirective::eeDefine:
    case teDirective::eeRepeat:
        return 0;  // handled while the file was read
    case teDirective::eeVar:
        addVariable(arguments.hasFirst ? arguments.first : nullptr, arguments.hasSecond ? arguments.second : nullptr);
        return 0;
    case teDirective::eeStringVar:
        addStringVariable(arguments.hasFirst ? arguments.first : nullptr,
                          arguments.hasSecond ? arguments.second : nullptr);
        return 0;
    case teDirective::eeVersion:
    {
        const char* x = std::strchr(line, 'x');
        const char* digits = x != nullptr ? x + 1 : line + 8;
        mModel->timingVersion = static_cast<std::uint16_t>(text::parseULong32(digits, 16));
        return 0;
    }
    }
    return 0;
}

void tcTimingCompiler::addVariable(const char* name, const char* value)
{
    if (name == nullptr)
    {
        error("\nNo Variable Name\n");
        return;
    }
    int slot = 0;
    while (slot < kTableSlots && mModel->variableNames[slot][0] != '\0')
    {
        ++slot;
    }
    if (slot == kTableSlots)
    {
        error("\n***** Too many variables: no more than %d\n\n", kTableSlots);
        return;
    }
    if (value == nullptr)
    {
        error("\nNo Variable Value\n");
        return;
    }
    mModel->variableValues[slot] = variableBits(value);
    text::copyCut(mModel->variableNames[slot], name);
}

void tcTimingCompiler::addStringVariable(const char* name, const char* value)
{
    if (name == nullptr)
    {
        error("\nNo String Variable Name\n");
        return;
    }
    if (value == nullptr)
    {
        error("\nNo String Variable Value\n");
        return;
    }
    int slot = 0;
    while (slot < kTableSlots && mModel->stringVariableNames[slot][0] != '\0')
    {
        ++slot;
    }
    if (slot == kTableSlots)
    {
        error("\n***** Too many string variables: no more than %d\n\n", kTableSlots);
        return;
    }
    text::copyCut(mModel->stringVariableValues[slot], value);
    text::copyCut(mModel->stringVariableNames[slot], name);
}

void tcTimingCompiler::handleSectionLine(const char* line, std::int32_t* values, char (*names)[kTextSize])
{
    const char* cursor = line;
    const char* token;
    std::size_t length;
    if (!text::nextToken(cursor, token, length))
    {
        return;
    }
    int slot = 0;
    while (slot < kTableSlots && values[slot] != 0)
    {
        ++slot;
    }
    if (slot == kTableSlots)
    {
        error("\n***** Too many exported labels: no more than %d\n\n", kTableSlots);
        return;
    }
    char label[kTextSize];
    text::copyCut(label, token, length);
    values[slot] = FindLabel(label);
    // The stored name runs from the line's first column, so blanks before the label become part of it.
    text::copyCut(names[slot], line, static_cast<std::size_t>(token - line) + length);
}
