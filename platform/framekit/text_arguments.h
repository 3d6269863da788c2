// Reading the integer arguments of text commands.
#pragma once

#include <string>

namespace RozEdarur
{

enum class teArgument
{
    eeRead,
    eeMissing,
    eeNotANumber
};

// Reads the first space-separated token of arguments as a decimal (or 0x-prefixed hexadecimal) int.
teArgument firstIntArgument(const std::string& aArguments, int& aValue);

}  // namespace RozEdarur
