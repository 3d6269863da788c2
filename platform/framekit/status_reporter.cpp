// Default status reporter writing to standard output through the log.
#include "framekit/status_reporter.h"

#include "framekit/board_lock_guard.h"
#include "logsink/log.h"

namespace RozEdarur
{

// Also the board lock's (framekit/board_lock_guard.h).
LOG_DEFINE_CATEGORY(Framework)

void tcStdoutStatusReporter::report(teStatus aLevel, const std::string& aText)
{
    // As "%s" printed it: up to the first NUL.
    LOG(Framework, Info) << "status " << static_cast<int>(aLevel) << ": " << aText.c_str() << '\n';
}

}  // namespace RozEdarur
