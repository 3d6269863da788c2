// camsim::openScript: the script a host runs, by path, as camsim and camrun take it.
#pragma once

#include <fstream>
#include <istream>
#include <string>

namespace camsim
{

// "-" is standard input; any other path must name a regular file or a pipe (a directory would run no line, a
// device such as /dev/zero never end), opened into file. Throws std::runtime_error with the reason.
std::istream& openScript(const std::string& aPath, std::ifstream& aFile);

}  // namespace camsim
