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

std::runtime_error outOfRange(const char* aWhat, const std::string& aToken)
{
    return std::runtime_error(std::string("out of range for ") + aWhat + ": " + aToken);
}

long long parsed(const std::string& aToken, const char* aWhat)
{
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(aToken.c_str(), &end, 0);
    if (*end != '\0')
    {
        throw std::runtime_error(std::string("not a number for ") + aWhat + ": " + aToken);
    }
    if (errno == ERANGE)
    {
        throw outOfRange(aWhat, aToken);
    }
    return value;
}

long long bounded(std::istream& aArguments, const char* aWhat, long long aLeast, long long aMost)
{
    std::string token = name(aArguments, aWhat);
    const long long value = parsed(token, aWhat);
    if (value < aLeast || value > aMost)
    {
        throw outOfRange(aWhat, token);
    }
    return value;
}

}  // namespace

long long number(std::istream& aArguments, const char* aWhat) { return parsed(name(aArguments, aWhat), aWhat); }

// A number that does not fit its type is refused: wrapped, it would name another register, channel or count.
int integer(std::istream& aArguments, const char* aWhat)
{
    return static_cast<int>(
        bounded(aArguments, aWhat, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::uint32_t word(std::istream& aArguments, const char* aWhat)
{
    return static_cast<std::uint32_t>(bounded(aArguments, aWhat, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::string name(std::istream& aArguments, const char* aWhat)
{
    std::string token;
    if (!(aArguments >> token))
    {
        throw std::runtime_error(std::string("missing ") + aWhat);
    }
    return token;
}

std::string rest(std::istream& aArguments)
{
    std::string remainder;
    std::getline(aArguments >> std::ws, remainder);
    return remainder;
}

std::string hex(std::uint32_t aValue)
{
    std::ostringstream out;
    out << "0x" << std::hex << aValue;
    return out.str();
}

std::string text(bool aFlag) { return aFlag ? "true" : "false"; }

}  // namespace camsim
