// Opening a script: standard input or a named regular file or pipe.
#include "camsim/script_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>

namespace camsim
{

std::istream& openScript(const std::string& aPath, std::ifstream& aFile)
{
    // Zeroed so that S_ISDIR and S_ISREG read a defined mode even though the calls below may fail.
    struct stat status = {};
    if (aPath == "-")
    {
        // If fstat fails, standard input is used as it is; only a known directory is refused.
        if (fstat(STDIN_FILENO, &status) == 0 && S_ISDIR(status.st_mode))
        {
            throw std::runtime_error("the script on standard input is a directory");
        }
        return std::cin;
    }
    // When stat itself fails, for example on a missing path, the open below reports the failure
    // instead.
    if (stat(aPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
    {
        throw std::runtime_error("script " + aPath + " is not a regular file or a pipe");
    }
    aFile.open(aPath);
    if (!aFile)
    {
        throw std::runtime_error("cannot open script " + aPath);
    }
    return aFile;
}

}  // namespace camsim
