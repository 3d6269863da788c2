// Arguments and result texts of camsim's script commands.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace camsim
{

// The next word as a number (decimal, 0x hexadecimal or 0 octal); throws std::runtime_error naming what is missing.
long long number(std::istream& arguments, const char* what);
int integer(std::istream& arguments, const char* what);
std::uint32_t word(std::istream& arguments, const char* what);
// The next word, which must be there.
std::string name(std::istream& arguments, const char* what);
// The rest of the line without its leading blanks.
std::string rest(std::istream& arguments);

std::string hex(std::uint32_t value);
std::string text(bool flag);

}  // namespace camsim
