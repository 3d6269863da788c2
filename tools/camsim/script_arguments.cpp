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

// Shared by parsed and bounded, so a strtoll overflow and a value outside a narrower type are
// reported with the same words.
std::runtime_error outOfRange(const char* aWhat, const std::string& aToken)
{
    return std::runtime_error(std::string("out of range for ") + aWhat + ": " + aToken);
}

// Base 0 lets strtoll take decimal, 0x hexadecimal and leading-0 octal; leading blanks and a sign
// pass as strtoll takes them, but any text left after the digits is refused.
long long parsed(const std::string& aToken, const char* aWhat)
{
    char* end = nullptr;
    // strtoll only sets errno on overflow, so it is cleared first: otherwise an ERANGE left over
    // from an earlier call would refuse a good number.
    errno = 0;
    long long value = std::strtoll(aToken.c_str(), &end, 0);
    if (*end != '\0')
    {
        throw std::runtime_error(std::string("not a number for ") + aWhat + ": " + aToken);
    }
    // On overflow strtoll clamps to LLONG_MAX or LLONG_MIN, so refusing here keeps
    // 99999999999999999999 from quietly becoming the largest value.
    if (errno == ERANGE)
    {
        throw outOfRange(aWhat, aToken);
    }
    return value;
}

// A number that does not fit its type is refused: wrapped, it would name another register, channel or count.
long long bounded(const tcArgument& aArgument, const char* aWhat, long long aLeast, long long aMost)
{
    // Goes through number, so a host integer is checked as given and a word is parsed first; for
    // example, word with -1 fails the lower bound 0, and integer with 0x80000000 (2147483648)
    // fails INT_MAX.
    const long long value = number(aArgument, aWhat);
    if (value < aLeast || value > aMost)
    {
        throw outOfRange(aWhat, spelled(aArgument));
    }
    return value;
}

// Turns an exhausted argument list into "missing <what>", so the typed readers below never handle
// an empty optional.
tcArgument required(tcArguments& aArguments, const char* aWhat)
{
    std::optional<tcArgument> argument = aArguments.next();
    if (!argument)
    {
        throw std::runtime_error(std::string("missing ") + aWhat);
    }
    return std::move(*argument);
}

}  // namespace

std::optional<tcArgument> tcArguments::next()
{
    // Script mode: each >> yields one blank-separated word, always as a string, so its digits are
    // only read later by number.
    if (mWords != nullptr)
    {
        std::string token;
        if (*mWords >> token)
        {
            return tcArgument(std::move(token));
        }
        return std::nullopt;
    }
    if (mNext == mValues->size())
    {
        return std::nullopt;
    }
    // Host mode hands out a copy and advances mNext; once mNext equals size(), every later call
    // answers nothing.
    return (*mValues)[mNext++];
}

// In script mode the blanks it skips are consumed, which is why it is not const; a line with only
// blanks left counts as empty.
bool tcArguments::empty() { return mWords != nullptr ? (*mWords >> std::ws).eof() : mNext == mValues->size(); }

std::string tcArguments::rest()
{
    std::string remainder;
    if (mWords != nullptr)
    {
        // Takes everything up to the end of the line, so spacing inside the remainder is kept as
        // the script wrote it.
        std::getline(*mWords >> std::ws, remainder);
        return remainder;
    }
    // Consumes every remaining value; for example, {7, "on"} gives "7 on", with integers in
    // decimal.
    for (; mNext < mValues->size(); ++mNext)
    {
        remainder += (remainder.empty() ? "" : " ") + spelled((*mValues)[mNext]);
    }
    return remainder;
}

std::string spelled(const tcArgument& aArgument)
{
    // A host integer 255 comes back as "255", whatever form the host gave it in.
    const long long* value = std::get_if<long long>(&aArgument);
    return value != nullptr ? std::to_string(*value) : std::get<std::string>(aArgument);
}

long long number(const tcArgument& aArgument, const char* aWhat)
{
    const long long* value = std::get_if<long long>(&aArgument);
    return value != nullptr ? *value : parsed(std::get<std::string>(aArgument), aWhat);
}

int integer(const tcArgument& aArgument, const char* aWhat)
{
    // The bounds are checked on the long long before the narrowing cast, so the cast never wraps.
    return static_cast<int>(
        bounded(aArgument, aWhat, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::uint32_t word(const tcArgument& aArgument, const char* aWhat)
{
    return static_cast<std::uint32_t>(bounded(aArgument, aWhat, 0, std::numeric_limits<std::uint32_t>::max()));
}

long long number(tcArguments& aArguments, const char* aWhat) { return number(required(aArguments, aWhat), aWhat); }

int integer(tcArguments& aArguments, const char* aWhat) { return integer(required(aArguments, aWhat), aWhat); }

std::uint32_t word(tcArguments& aArguments, const char* aWhat) { return word(required(aArguments, aWhat), aWhat); }

std::string name(tcArguments& aArguments, const char* aWhat) { return spelled(required(aArguments, aWhat)); }

std::string rest(tcArguments& aArguments) { return aArguments.rest(); }

// Lowercase digits with no padding: 255 gives "0xff" and 0 gives "0x0".
std::string hex(std::uint32_t aValue)
{
    std::ostringstream out;
    out << "0x" << std::hex << aValue;
    return out.str();
}

std::string text(bool aFlag) { return aFlag ? "true" : "false"; }

}  // namespace camsim
