// Output descriptions: description files, the built-in default, field sizes and the walk over a compiled image.
#include "seqforge/data_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "seqforge/little_endian.h"
#include "seqforge/timing_compiler.h"
#include "sys/board_file.h"

namespace
{

// Says which words follow a keyword on a description line: none, a name, a length, or a name and
// then a length.
enum class teArguments
{
    eeNone,
    eeName,
    eeLength,
    eeNameAndLength
};

struct tsKeyword
{
    const char* word;
    teFieldType type;
    teArguments arguments;
};

// Lines are matched against these words only after lowercasing, so "Opcode" and "OPCODE" both
// select eeFieldOpcode; "datablock" has no entry here and is turned away by ParseDescriptionLine
// before the lookup.
constexpr tsKeyword kKeywords[] = {
    {"opcode", eeFieldOpcode, teArguments::eeName},
    {"address", eeFieldAddress, teArguments::eeName},
    {"variable", eeFieldVariable, teArguments::eeName},
    {"name", eeFieldName, teArguments::eeLength},
    {"messageversion", eeFieldMessageVersion, teArguments::eeNone},
    {"timingversion", eeFieldTimingVersion, teArguments::eeNone},
    {"pad", eeFieldPad, teArguments::eeLength},
    {"program", eeFieldProgram, teArguments::eeNone},
    {"checksum", eeFieldChecksum, teArguments::eeNone},
    {"programlength", eeFieldProgramLength, teArguments::eeNone},
    {"terminate", eeFieldTerminate, teArguments::eeNone},
    {"stringvar", eeFieldStringVar, teArguments::eeNameAndLength},
};

const tsKeyword* FindKeyword(const std::string& aWord)
{
    for (const tsKeyword& keyword : kKeywords)
    {
        if (aWord == keyword.word)
        {
            return &keyword;
        }
    }
    return nullptr;
}

// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which the function does not accept.
std::string LowerCase(std::string aWord)
{
    for (char& c : aWord)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return aWord;
}

// A length written in decimal digits only; none reads as 0, and a value beyond 32 bits stops at the largest one.
// False for anything else (a sign, a hexadecimal prefix, an exponent, trailing text): reading its leading digits
// would lay out another record than the one written.
bool ParseLength(const std::string& aWord, std::uint32_t& arLength)
{
    // Each step is clamped to UINT32_MAX, so the 64-bit accumulator never exceeds UINT32_MAX * 10
    // + 9; "4294967296" reads as 4294967295, and an empty word reads as 0 and succeeds.
    std::uint64_t value = 0;
    for (char c : aWord)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
        {
            return false;
        }
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), UINT32_MAX);
    }
    arLength = static_cast<std::uint32_t>(value);
    return true;
}

// The next whitespace-separated word of the rest of a line, which moves past it; empty at the end.
std::string NextWord(std::string_view& aRest)
{
    // Carriage returns count as spaces here, so a line that ends in "\r\n" yields the same words
    // as one that ends in "\n".
    const auto isSpace = [](char aC) { return std::isspace(static_cast<unsigned char>(aC)) != 0; };
    std::size_t start = 0;
    while (start < aRest.size() && isSpace(aRest[start]))
    {
        ++start;
    }
    std::size_t end = start;
    while (end < aRest.size() && !isSpace(aRest[end]))
    {
        ++end;
    }
    const std::string word(aRest.substr(start, end - start));
    // Only the word is removed, not the space after it; the next call skips that space as leading
    // whitespace.
    aRest.remove_prefix(end);
    return word;
}

void ParseDescriptionLine(std::string_view aLine, tcDataFieldList& aList)
{
    const std::string word = LowerCase(NextWord(aLine));
    if (word == "datablock")
    {
        std::fputs("datablock code is not supported\n", stderr);
        return;
    }
    const tsKeyword* keyword = FindKeyword(word);
    if (keyword == nullptr)
    {
        std::fputs("BuildDataFieldsFromDescFile: Unknown Field Type encountered : ", stderr);
        std::fwrite(word.data(), 1, word.size(), stderr);
        std::fputs("\n", stderr);
        return;
    }
    if (keyword->arguments == teArguments::eeNone)
    {
        aList.append(keyword->type, nullptr, 0);
        return;
    }
    // A stringvar line is written name first, then length, for example "stringvar label 16"; a pad
    // or name line carries only the length, for example "pad 8". Any words after those are
    // ignored.
    const std::string name = keyword->arguments == teArguments::eeLength ? std::string() : NextWord(aLine);
    if (keyword->arguments == teArguments::eeName)
    {
        aList.append(keyword->type, name.c_str(), 0);
        return;
    }
    // A missing length gives an empty word, which ParseLength accepts as 0, so "pad" on its own
    // adds a pad field of zero bytes.
    const std::string lengthWord = NextWord(aLine);
    std::uint32_t length = 0;
    if (!ParseLength(lengthWord, length))
    {
        std::fprintf(stderr, "BuildDataFieldsFromDescFile: Invalid Field Length encountered : %s %s\n", word.c_str(),
                     lengthWord.c_str());
        return;
    }
    aList.append(keyword->type, keyword->arguments == teArguments::eeLength ? nullptr : name.c_str(), length);
}

// What GetFieldValue answers for a field name, and which fields match it.
enum class teAnswer
{
    eeValue32,
    eeValue16,
    eeOffset
};

// One row per field name that GetFieldValue accepts: the field type it looks for, whether the key
// must also match, and what it returns.
struct tsQuery
{
    const char* fieldName;
    teFieldType type;
    bool keyed;  // only a field whose name equals the key matches
    teAnswer answer;
};

// "programoffset" selects the program field and returns where it starts. A datablock row exists
// even though description files never produce datablock fields.
constexpr tsQuery kQueries[] = {
    {"opcode", eeFieldOpcode, true, teAnswer::eeValue32},
    {"address", eeFieldAddress, true, teAnswer::eeValue32},
    {"variable", eeFieldVariable, true, teAnswer::eeValue32},
    {"checksum", eeFieldChecksum, false, teAnswer::eeValue32},
    {"programlength", eeFieldProgramLength, false, teAnswer::eeValue32},
    {"messageversion", eeFieldMessageVersion, false, teAnswer::eeValue16},
    {"timingversion", eeFieldTimingVersion, false, teAnswer::eeValue16},
    {"name", eeFieldName, false, teAnswer::eeOffset},
    {"datablock", eeFieldDataBlock, false, teAnswer::eeOffset},
    {"pad", eeFieldPad, false, teAnswer::eeOffset},
    {"stringvar", eeFieldStringVar, true, teAnswer::eeOffset},
    {"programoffset", eeFieldProgram, false, teAnswer::eeOffset},
};

const tsQuery* FindQuery(const char* aFieldName)
{
    for (const tsQuery& query : kQueries)
    {
        if (std::strcmp(aFieldName, query.fieldName) == 0)
        {
            return &query;
        }
    }
    return nullptr;
}

// For a keyed query, a null key or a field without a name never matches.
bool Matches(const tsQuery& aQuery, const char* aKey, const tsDataField& aField)
{
    if (aField.type != aQuery.type)
    {
        return false;
    }
    return !aQuery.keyed || (aKey != nullptr && aField.name != nullptr && std::strcmp(aField.name, aKey) == 0);
}

// These are writable buffers of the same size as the name buffers that tcDataFieldList allocates,
// because tsDataField::name is a non-const char pointer.
char gAddr1[timing::kTextSize] = "Addr1";
char gAddr2[timing::kTextSize] = "Addr2";
char gAddr3[timing::kTextSize] = "Addr3";
char gAddr4[timing::kTextSize] = "Addr4";

// The built-in layout puts the message version at offset 0 and the timing version at 2, followed
// by the program at 4. The four addresses follow the program, and after them come the program
// length, a 32-byte name and the checksum.
const tsDataField kDefaultFields[] = {
    {eeFieldMessageVersion, nullptr, nullptr, 0}, {eeFieldTimingVersion, nullptr, nullptr, 0},
    {eeFieldProgram, nullptr, nullptr, 0},        {eeFieldAddress, gAddr1, nullptr, 0},
    {eeFieldAddress, gAddr2, nullptr, 0},         {eeFieldAddress, gAddr3, nullptr, 0},
    {eeFieldAddress, gAddr4, nullptr, 0},         {eeFieldProgramLength, nullptr, nullptr, 0},
    {eeFieldName, nullptr, nullptr, 32},          {eeFieldChecksum, nullptr, nullptr, 0},
    {eeFieldTerminate, nullptr, nullptr, 0},
};

}  // namespace

// make_unique<char[]> zero-fills the buffer and at most kTextSize - 1 bytes are copied into it, so
// a name is always NUL-terminated. Each buffer is a separate heap allocation held in mNames, so a
// field's name pointer stays valid when the vectors grow; a pointer returned by fields() earlier
// does not.
void tcDataFieldList::append(teFieldType aType, const char* aName, std::uint32_t aLength)
{
    char* name = nullptr;
    if (aName != nullptr)
    {
        mNames.push_back(std::make_unique<char[]>(timing::kTextSize));
        name = mNames.back().get();
        std::memcpy(name, aName, strnlen(aName, timing::kTextSize - 1));
    }
    mFields.push_back(tsDataField{aType, name, nullptr, aLength});
}

// Appends the end marker only if the list lacks one, so calling this more than once adds a single
// marker.
void tcDataFieldList::terminate()
{
    if (mFields.empty() || mFields.back().type != eeFieldTerminate)
    {
        append(eeFieldTerminate, nullptr, 0);
    }
}

std::unique_ptr<tcDataFieldList> BuildDataFieldsFromDescFile(const char* aPath)
{
    // A directory, FIFO or device, a file larger than any description and a failed read leave no description in
    // force, as a file that does not open: read as empty, they would silently lay out an empty record.
    const platform::tsBoardFile file = platform::readBoardFile(aPath, kMaxDescriptionBytes);
    // The only status that gets extra detail is eeRefused, whose error text says what the path is
    // instead of a regular file.
    if (file.status != platform::tsBoardFile::eeRead)
    {
        std::fprintf(stderr, "BuildDataFieldsFromDescFile unable to open file %s\n", aPath);
        if (file.status == platform::tsBoardFile::eeRefused)
        {
            std::fprintf(stderr, "BuildDataFieldsFromDescFile: %s is %s\n", aPath, file.error.c_str());
        }
        return nullptr;
    }
    auto list = std::make_unique<tcDataFieldList>();
    std::string_view rest(file.text);
    while (!rest.empty())
    {
        // The last line may lack a newline: find returns npos, substr takes the rest, and
        // remove_prefix empties the view so the loop ends.
        const std::size_t end = rest.find('\n');
        ParseDescriptionLine(rest.substr(0, end), *list);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // Every walker stops at the end marker, so a file that lacks it ends where the file does.
    list->terminate();
    // Summing in 64 bits means that many lengths near UINT32_MAX cannot wrap into a small size
    // that would pass the limit check.
    const std::uint64_t recordSize = RecordSize(list->fields());
    if (recordSize > kMaxRecordBytes)
    {
        std::fprintf(stderr,
                     "BuildDataFieldsFromDescFile: record of %llu bytes exceeds the %lu bytes a compiled timing file "
                     "may hold\n",
                     static_cast<unsigned long long>(recordSize), static_cast<unsigned long>(kMaxRecordBytes));
        return nullptr;
    }
    // A record without the program carries nothing to load: written, it would replace a good compiled file.
    const tsDataField* field = list->fields();
    // The marker appended by terminate() ensures this walk stops even when there is no program
    // field.
    while (field->type != eeFieldTerminate && field->type != eeFieldProgram)
    {
        ++field;
    }
    if (field->type != eeFieldProgram)
    {
        std::fprintf(stderr, "BuildDataFieldsFromDescFile: %s lays out no program\n", aPath);
        return nullptr;
    }
    return list;
}

const tsDataField* DefaultDataFields() { return kDefaultFields; }

// eeFieldTerminate takes no bytes, so it ends a record without moving any offset.
std::uint32_t FieldSize(const tsDataField& aField)
{
    switch (aField.type)
    {
    case eeFieldOpcode:
    case eeFieldAddress:
    case eeFieldVariable:
    case eeFieldChecksum:
    case eeFieldProgramLength:
        return 4;
    case eeFieldMessageVersion:
    case eeFieldTimingVersion:
        return 2;
    case eeFieldName:
    case eeFieldDataBlock:
    case eeFieldPad:
    case eeFieldStringVar:
        return aField.length;
    case eeFieldProgram:
        return timing::kProgramCapacity * 4;
    case eeFieldTerminate:
        break;
    }
    return 0;
}

std::uint64_t RecordSize(const tsDataField* apDataFields)
{
    std::uint64_t size = 0;
    // The caller must end the array with a terminate field; nothing else bounds this loop.
    for (const tsDataField* field = apDataFields; field->type != eeFieldTerminate; ++field)
    {
        size += FieldSize(*field);
    }
    return size;
}

// Under the default description, GetFieldValue("timingversion", nullptr, image, fields) passes the
// 2 bytes of the message version and then reads a 16-bit little-endian value at image + 2. An
// unknown field name never matches, so the walk returns the size of the whole record.
int GetFieldValue(const char* aFieldName, const char* aKey, const std::uint8_t* aImage, const tsDataField* apDataFields)
{
    const tsQuery* query = FindQuery(aFieldName);
    std::uint64_t offset = 0;
    for (const tsDataField* field = apDataFields; field->type != eeFieldTerminate; ++field)
    {
        // The check comes before any read, so a field that starts beyond the limit returns -1
        // without touching aImage. Because offset is at most kMaxRecordBytes plus one FieldSize,
        // the 64-bit value cannot wrap.
        if (offset > kMaxRecordBytes)
        {
            return -1;
        }
        if (query != nullptr && Matches(*query, aKey, *field))
        {
            switch (query->answer)
            {
            case teAnswer::eeValue32:
                return static_cast<int>(ReadLittleEndian32(aImage + static_cast<size_t>(offset)));
            case teAnswer::eeValue16:
                return ReadLittleEndian16(aImage + static_cast<size_t>(offset));
            case teAnswer::eeOffset:
                break;
            }
            return static_cast<int>(offset);
        }
        offset += FieldSize(*field);
    }
    // When no field matches, the result is the total record length, or -1 if that length is above
    // the limit.
    return offset > kMaxRecordBytes ? -1 : static_cast<int>(offset);
}
