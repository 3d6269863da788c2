// Parsing of camsim's command arguments and the texts of its results.
#include "camsim/script_arguments.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace camsim
{

namespace
{

std::runtime_error outOfRange(const char* what, const std::string& token)
{
    return std::runtime_error(std::string("out of range for ") + what + ": " + token);
}

long long parsed(const std::string& token, const char* what)
{
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(token.c_str(), &end, 0);
    if (*end != '\0')
    {
        throw std::runtime_error(std::string("not a number for ") + what + ": " + token);
    }
    if (errno == ERANGE)
    {
        throw outOfRange(what, token);
    }
    return value;
}

long long bounded(std::istream& arguments, const char* what, long long least, long long most)
{
    std::string token = name(arguments, what);
    const long long value = parsed(token, what);
    if (value < least || value > most)
    {
        throw outOfRange(what, token);
    }
    return value;
}

}  // namespace

long long number(std::istream& arguments, const char* what) { return parsed(name(arguments, what), what); }

// A number that does not fit its type is refused: wrapped, it would name another register, channel or count.
int integer(std::istream& arguments, const char* what)
{
    return static_cast<int>(bounded(arguments, what, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::uint32_t word(std::istream& arguments, const char* what)
{
    return static_cast<std::uint32_t>(bounded(arguments, what, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::string name(std::istream& arguments, const char* what)
{
    std::string token;
    if (!(arguments >> token))
    {
        throw std::runtime_error(std::string("missing ") + what);
    }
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
