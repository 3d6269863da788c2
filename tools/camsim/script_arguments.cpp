// Parsing of camsim's command arguments and the texts of its results.
#include "camsim/script_arguments.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace camsim
{

long long number(std::istream& arguments, const char* what)
{
    std::string token = name(arguments, what);
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 0);
    if (*end != '\0')
        throw std::runtime_error(std::string("not a number for ") + what + ": " + token);
    return value;
}

int integer(std::istream& arguments, const char* what) { return static_cast<int>(number(arguments, what)); }

std::uint32_t word(std::istream& arguments, const char* what)
{
    return static_cast<std::uint32_t>(number(arguments, what));
}

std::string name(std::istream& arguments, const char* what)
{
    std::string token;
    if (!(arguments >> token))
        throw std::runtime_error(std::string("missing ") + what);
    return token;
}

std::string rest(std::istream& arguments)
{
    std::string remainder;
    std::getline(arguments >> std::ws, remainder);
    return remainder;
}

std::string hex(std::uint32_t value)
{
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

std::string text(bool flag) { return flag ? "true" : "false"; }

}  // namespace camsim
