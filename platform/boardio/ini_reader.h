// INIReader: sections, keys and numbers of an INI file, read with inih's parser, each getter with a default.
#pragma once

#include <cstddef>
#include <map>
#include <string>

// Section and key names are compared without regard to case. A file that cannot be read gives no values, and a
// malformed line gives none for itself (the lines around it still count), so every getter falls back to its default.
class INIReader
{
public:
    // A board's INI files are small: a larger file, or one that is no regular file, is not read (see readBoardFile).
    static constexpr std::size_t kSizeLimit = 64 * 1024;

    // aPath is opened in aDirectory (empty: the working directory, see boardFilePath); messages name it as given.
    explicit INIReader(const std::string& aPath, const std::string& aDirectory = {});

    // inih's result: 0 when the whole file parsed, -1 when it could not be read, else the first bad line's number.
    int ParseError() const { return mError; }

    // Each returns the default when the section or key is missing or its value is not a whole number of that
    // type (decimal, or hexadecimal with 0x) or, for GetReal, not a number strtod reads completely.
    long GetInteger(const std::string& aSection, const std::string& aKey, long aDefault) const;
    unsigned long GetUnsignedInteger(const std::string& aSection, const std::string& aKey,
                                     unsigned long aDefault) const;
    double GetReal(const std::string& aSection, const std::string& aKey, double aDefault) const;

private:
    static int store(void* apReader, const char* apSection, const char* apKey, const char* apValue);
    const std::string* find(const std::string& aSection, const std::string& aKey) const;

    int mError;
    std::map<std::string, std::string> mValues;
};
