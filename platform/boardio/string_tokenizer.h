// tcStringTokenizer: walks the tokens of a text split at one separator character.
#pragma once

#include <cstddef>
#include <string>

// Runs of separators count as one, and separators at either end make no empty tokens: "1  2 " holds 1 and 2.
class tcStringTokenizer
{
public:
    tcStringTokenizer(std::string aText, char aSeparator);

    bool hasNext() const;
    // The next token; empty when none remains.
    std::string next();
    // Takes the next token and, when it is a decimal int (with an optional sign), stores it and answers true.
    // A token that is no int is still taken; aValue is then left alone.
    bool nextInt(int* apValue);

private:
    void skipSeparators();

    std::string mText;
    char mSeparator;
    std::size_t mPosition;
};
