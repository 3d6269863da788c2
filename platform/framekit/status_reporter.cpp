// Default status reporter writing to standard output.
#include "status_reporter.h"

#include <cstdio>

namespace RozEdarur
{

void tcStdoutStatusReporter::report(teStatus level, const std::string& text)
{
    std::printf("status %d: %s\n", static_cast<int>(level), text.c_str());
    std::fflush(stdout);
}

}  // namespace RozEdarur
