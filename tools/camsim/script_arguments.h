// Arguments and result texts of camsim's script commands.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace camsim
{

// The next word as a number (decimal, 0x hexadecimal or 0 octal); throws std::runtime_error naming what is missing.
long long number(std::istream& aArguments, const char* aWhat);
int integer(std::istream& aArguments, const char* aWhat);
std::uint32_t word(std::istream& aArguments, const char* aWhat);
// The next word, which must be there.
std::string name(std::istream& aArguments, const char* aWhat);
// The rest of the line without its leading blanks.
std::string rest(std::istream& aArguments);

std::string hex(std::uint32_t aValue);
std::string text(bool aFlag);

}  // namespace camsim
