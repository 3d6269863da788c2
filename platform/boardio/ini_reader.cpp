// INIReader: inih's C parser fills a map; the getters convert on demand.
#include "boardio/ini_reader.h"

#include "logsink/log.h"
#include "sys/board_file.h"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace
{

LOG_DEFINE_CATEGORY(Ini)

std::string keyOf(std::string aSection, const std::string& aKey)
{
    aSection += '=';
    aSection += aKey;
    std::transform(aSection.begin(), aSection.end(), aSection.begin(),
                   [](unsigned char aCharacter) { return static_cast<char>(std::tolower(aCharacter)); });
    return aSection;
}

// Converts the whole text with aConvert (a strto* function); false when it is empty, partly read or out of range.
template <typename tValue, typename tConvert>
bool convert(const std::string& aText, tConvert aConvert, tValue& aValue)
{
    const char* begin = aText.c_str();
    char* end = nullptr;
    errno = 0;
    const tValue value = aConvert(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE)
    {
        return false;
    }
    aValue = value;
    return true;
}

}  // namespace

INIReader::INIReader(const std::string& aPath, const std::string& aDirectory)
    : mError(0)
{
    const platform::tsBoardFile file = platform::readBoardFile(platform::boardFilePath(aDirectory, aPath), kSizeLimit);
    // A missing file is an ordinary case (the defaults are meant); one that is there but refused is said so, with
    // why (not a regular file, or larger than the limit, which the reason names).
    if (file.status == platform::tsBoardFile::eeRefused)
    {
        LOG(Ini, Warning) << aPath << ": " << file.error << ", not read: its defaults apply\n";
    }
    mError = file.status == platform::tsBoardFile::eeRead ? ini_parse_string(file.text.c_str(), &INIReader::store, this)
                                                          : -1;
}

int INIReader::store(void* apReader, const char* apSection, const char* apKey, const char* apValue)
{
    static_cast<INIReader*>(apReader)->mValues[keyOf(apSection, apKey)] = apValue;
    return 1;
}

const std::string* INIReader::find(const std::string& aSection, const std::string& aKey) const
{
    const auto found = mValues.find(keyOf(aSection, aKey));
    return found == mValues.end() ? nullptr : &found->second;
}

long INIReader::GetInteger(const std::string& aSection, const std::string& aKey, long aDefault) const
{
    const std::string* text = find(aSection, aKey);
    long value = aDefault;
    return text != nullptr &&
                   convert(
                       *text, [](const char* apText, char** apEnd) { return std::strtol(apText, apEnd, 0); }, value)
               ? value
               : aDefault;
}

unsigned long INIReader::GetUnsignedInteger(const std::string& aSection, const std::string& aKey,
                                            unsigned long aDefault) const
{
    const std::string* text = find(aSection, aKey);
    // strtoul would accept "-1" as the largest value; a sign is no unsigned number.
    if (text == nullptr || text->find('-') != std::string::npos)
    {
        return aDefault;
    }
    unsigned long value = aDefault;
    return convert(
               *text, [](const char* apText, char** apEnd) { return std::strtoul(apText, apEnd, 0); }, value)
               ? value
               : aDefault;
}

double INIReader::GetReal(const std::string& aSection, const std::string& aKey, double aDefault) const
{
    const std::string* text = find(aSection, aKey);
    double value = aDefault;
    return text != nullptr &&
                   convert(
                       *text, [](const char* apText, char** apEnd) { return std::strtod(apText, apEnd); }, value)
               ? value
               : aDefault;
}
