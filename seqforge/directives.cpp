// The # directives of a timing source and the lines of its opcode and address sections.
#include "seqforge/timing_compiler.h"

#include <cfloat>
#include <cstring>

#include "seqforge/text_utils.h"

using timing::kTableSlots;
using timing::kTextSize;

namespace
{

// The directive a # line names, as the first matching entry of kDirectives resolves it; each value
// picks one case of ParseDirective's switch.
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

// Searched from the top, so a longer word must come before a shorter one it starts with: "#base x"
// fails "#basedir" at its sixth character and then matches "#base". Only the compared characters
// count, so "#opcodes" is recognized from "#opcod" and "#address" from "#addre", and any longer
// word sharing them matches too.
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

    // Skips the directive word, then copies up to two further tokens, each cut to kTextSize; the
    // second is only looked for when a first was found, so hasSecond implies hasFirst.
    explicit tsArguments(const char* aLine)
    {
        const char* cursor = aLine;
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
bool clockArgument(const char* aLine, char (&aRun)[kTextSize])
{
    // Every character of the word "#clock" plus blank and tab. The run stops at the next of them,
    // so "#clock 12.5 ns" yields "12.5", and "#clock 12.5ns" yields "12.5ns", which strtod later
    // reads as 12.5.
    constexpr const char* kSkipped = "#clok \t";
    const char* begin = aLine;
    while (*begin != '\0' && std::strchr(kSkipped, *begin) != nullptr)
    {
        ++begin;
    }
    // A line holding only skipped characters has no argument.
    if (*begin == '\0')
    {
        return false;
    }
    const char* end = begin;
    while (*end != '\0' && std::strchr(kSkipped, *end) == nullptr)
    {
        ++end;
    }
    text::copyCut(aRun, begin, static_cast<std::size_t>(end - begin));
    return true;
}

// Gives a 32-bit pattern for a #var value. "0x1F" parses as hex (31), "f2.5" stores the
// single-precision bits of 2.5, and anything else parses as a signed decimal that keeps its
// two's-complement bits. "0x" or "f" alone is too short for its prefix and goes to the decimal
// parse.
std::uint32_t variableBits(const char* aValue)
{
    const std::size_t length = std::strlen(aValue);
    if (length > 2 && aValue[0] == '0' && aValue[1] == 'x')
    {
        return text::parseULong32(aValue + 2, 16);
    }
    if (length >= 2 && aValue[0] == 'f')
    {
        const float number = std::strtof(aValue + 1, nullptr);
        std::uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        return bits;
    }
    return static_cast<std::uint32_t>(text::parseLong32(aValue, 10));
}

}  // namespace

int tcTimingCompiler::ParseDirective(const char* aLine)
{
    // Returns -3 for an unknown word, -1 for a missing text argument and -2 for a missing or
    // unusable clock. Otherwise it returns 0, including for #var and #stringvar lines whose
    // problems are only reported through error.
    const tsDirectiveWord* match = nullptr;
    for (const tsDirectiveWord& candidate : kDirectives)
    {
        if (std::strncmp(aLine, candidate.word, candidate.compared) == 0)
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
    const tsArguments arguments(aLine);
    // Shared by the four text directives. It stores the first argument, cut to the field; with no
    // argument it reports the given message and returns -1, leaving the field as it was.
    const auto setText = [&](std::string& arField, const char* aMissing)
    {
        if (!arguments.hasFirst)
        {
            error(aMissing);
            return -1;
        }
        text::copyCut(arField, arguments.first);
        return 0;
    };
    switch (match->directive)
    {
    case teDirective::eeBaseDir:
        return setText(mModel.baseDirectory, "\n#basedir not found.\n");
    case teDirective::eeBase:
        return setText(mModel.base, "\n#base not found.\n");
    case teDirective::eeNamespace:
        return setText(mModel.nameSpace, "\n#namespace not found.\n");
    case teDirective::eeName:
        return setText(mModel.name, "\n#name not found.\n");
    case teDirective::eeClock:
    {
        char run[kTextSize];
        if (!clockArgument(aLine, run))
        {
            error("\n#clock not found.\n");
            return -2;
        }
        // Every step length is divided by it: a period that is not a positive single-precision number would make
        // every set count 0 (or refuse them all) without a word about the clock.
        const double value = std::strtod(run, nullptr);
        // A NaN, zero, negative or out-of-float-range value becomes 0 here, so the single test
        // below refuses all of them; text that strtod cannot read also gives 0.
        const float period = value > 0.0 && value <= FLT_MAX ? static_cast<float>(value) : 0.0f;
        if (!(period > 0.0f))
        {
            error("\n#clock %s is not a positive clock period.\n", run);
            return -2;
        }
        mModel.clockPeriod = period;
        return 0;
    }
    case teDirective::eeOpcodes:
        // Only switches which table later section lines go to; nothing is stored from this line.
        mModel.sectionMode = eeOpcodeSection;
        return 0;
    case teDirective::eeAddress:
        mModel.sectionMode = eeAddressSection;
        return 0;
    case teDirective::eeDefine:
    case teDirective::eeRepeat:
        return 0;  // handled while the file was read
    case teDirective::eeVar:
        // Missing arguments are passed as null so that addVariable reports which one is absent.
        addVariable(arguments.hasFirst ? arguments.first : nullptr, arguments.hasSecond ? arguments.second : nullptr);
        return 0;
    case teDirective::eeStringVar:
        addStringVariable(arguments.hasFirst ? arguments.first : nullptr,
                          arguments.hasSecond ? arguments.second : nullptr);
        return 0;
    case teDirective::eeVersion:
    {
        // The first 'x' anywhere in the line starts the hex digits, so "#version 0x0102" gives
        // 0x0102. Without one, the digits are read from right after "#version", and only the low
        // 16 bits are kept.
        const char* x = std::strchr(aLine, 'x');
        const char* digits = x != nullptr ? x + 1 : aLine + 8;
        mModel.timingVersion = static_cast<std::uint16_t>(text::parseULong32(digits, 16));
        return 0;
    }
    }
    return 0;
}

// Checks the name, then room in the table, then the value. Any failure reports and takes no slot,
// so a slot is only taken with both parts present.
void tcTimingCompiler::addVariable(const char* aName, const char* aValue)
{
    if (aName == nullptr)
    {
        error("\nNo Variable Name\n");
        return;
    }
    if (mModel.variables.full())
    {
        error("\n***** Too many variables: no more than %d\n\n", kTableSlots);
        return;
    }
    if (aValue == nullptr)
    {
        error("\nNo Variable Value\n");
        return;
    }
    tsVariable& variable = mModel.variables.take();
    variable.bits = variableBits(aValue);
    text::copyCut(variable.name, aName);
}

// Works like addVariable, except that the value is checked before the table's room and is kept as
// text.
void tcTimingCompiler::addStringVariable(const char* aName, const char* aValue)
{
    if (aName == nullptr)
    {
        error("\nNo String Variable Name\n");
        return;
    }
    if (aValue == nullptr)
    {
        error("\nNo String Variable Value\n");
        return;
    }
    if (mModel.stringVariables.full())
    {
        error("\n***** Too many string variables: no more than %d\n\n", kTableSlots);
        return;
    }
    tsStringVariable& variable = mModel.stringVariables.take();
    text::copyCut(variable.value, aValue);
    text::copyCut(variable.name, aName);
}

void tcTimingCompiler::handleSectionLine(const char* aLine, tcSymbolTable<tsExport>& arTable)
{
    // A blank line takes no slot and reports nothing.
    const char* cursor = aLine;
    const char* token;
    std::size_t length;
    if (!text::nextToken(cursor, token, length))
    {
        return;
    }
    if (arTable.full())
    {
        error("\n***** Too many exported labels: no more than %d\n\n", kTableSlots);
        return;
    }
    char label[kTextSize];
    text::copyCut(label, token, length);
    // Looked up before the slot is taken: a label that is not found is reported, and its export reads as free.
    const std::int32_t value = FindLabel(label);
    tsExport& exported = arTable.take();
    exported.value = value;
    // The stored name runs from the line's first column, so blanks before the label become part of it.
    text::copyCut(exported.name, aLine, static_cast<std::size_t>(token - aLine) + length);
}
