// tcDefineTable: the preprocessor's #define table and the substitution of its names in a line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "seqforge/capacities.h"
#include "seqforge/text_utils.h"

struct tsDefine
{
    std::string name;
    std::string value;
};

class tcDefineTable
{
public:
    // Holds the built-in PROGRAMSIZE, the program capacity as text.
    tcDefineTable();

    int count() const { return static_cast<int>(mDefines.size()); }
    bool full() const { return mDefines.size() >= static_cast<std::size_t>(timing::kTableSlots); }
    // A slot at or beyond count() reads as an empty define.
    const tsDefine& operator[](int aIndex) const;
    // Appends a define, both texts cut to text::kMaxTextLength characters; the table must not be full.
    void add(const char* apName, std::size_t aNameLength, const char* apValue);

    // Replaces, for each define in table order, the first occurrence of its name in aLine (at most
    // text::kMaxTextLength characters) with its value; a later define sees what the earlier ones made. Returns the
    // number of replacements whose result had to be cut to text::kMaxTextLength characters.
    int substitute(char* aLine) const;

private:
    // What the substitution needs to know of each define without reading its name: its first and last bytes and
    // its length, kept in table order; and the first bytes of all names.
    struct tsKey
    {
        char first;
        char last;
        std::size_t length;
    };
    std::vector<tsDefine> mDefines;
    std::vector<tsKey> mKeys;
    text::tcByteSet mFirstBytes;
};
