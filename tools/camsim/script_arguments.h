// Arguments and result texts of camsim's script commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace camsim
{

// One argument as a host passes it: an integer as it is, or a word.
using tcArgument = std::variant<long long, std::string>;

// A command's arguments, read in order: the words of a script line, or the values a host passes, so that a host's
// integer reaches the command as it is rather than as its digits.
class tcArguments
{
public:
    // The words must outlive this object.
    explicit tcArguments(std::istream& aWords)
        : mWords(&aWords),
          mValues(nullptr)
    {
    }
    // The values must outlive this object.
    explicit tcArguments(const std::vector<tcArgument>& aValues)
        : mWords(nullptr),
          mValues(&aValues)
    {
    }

    // The next argument; nothing when none is left.
    std::optional<tcArgument> next();
    bool empty();
    // The rest as one text: a script line's as written, after its leading blanks; a host's words separated by blanks.
    std::string rest();

private:
    std::istream* mWords;
    const std::vector<tcArgument>* mValues;
    std::size_t mNext = 0;
};

// The argument as a script writes it: an integer's decimal digits.
std::string spelled(const tcArgument& aArgument);

// The argument as a number (decimal, 0x hexadecimal or 0 octal); throws std::runtime_error naming what it is for.
long long number(const tcArgument& aArgument, const char* aWhat);
int integer(const tcArgument& aArgument, const char* aWhat);
std::uint32_t word(const tcArgument& aArgument, const char* aWhat);

// The same of the next argument, which must be there; throws std::runtime_error naming what is missing.
long long number(tcArguments& aArguments, const char* aWhat);
int integer(tcArguments& aArguments, const char* aWhat);
std::uint32_t word(tcArguments& aArguments, const char* aWhat);
// The next argument as a word.
std::string name(tcArguments& aArguments, const char* aWhat);
// The rest of the arguments without their leading blanks.
std::string rest(tcArguments& aArguments);

std::string hex(std::uint32_t aValue);
std::string text(bool aFlag);

}  // namespace camsim
