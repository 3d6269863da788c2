// Integer arguments of text commands.
#include "framekit/text_arguments.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace RozEdarur
{

teArgument firstIntArgument(const std::string& aArguments, int& aValue)
{
    // Leading blanks are skipped and only the first token is read; later tokens are ignored.
    std::istringstream tokens(aArguments);
    std::string token;
    if (!(tokens >> token))
    {
        return teArgument::eeMissing;
    }
    errno = 0;
    char* end = nullptr;
    // Base 0: "0x1f" reads 31 and "010" reads 8. The end check refuses "12abc"; errno catches
    // overflow of long, the bounds catch values beyond int.
    long number = std::strtol(token.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX)
    {
        return teArgument::eeNotANumber;
    }
    aValue = static_cast<int>(number);
    return teArgument::eeRead;
}

}  // namespace RozEdarur
