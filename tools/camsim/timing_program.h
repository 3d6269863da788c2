// camsim::timingProgram: the script's `timing load|verify|dump`, seqforge's loader, verifier and decoder on the
// emulated board's timing-generator core.
#pragma once

#include "camsim/board_session.h"
#include "camsim/command_result.h"
#include "camsim/script_arguments.h"

namespace camsim
{

// The words after `timing`: load FILE [DESCRIPTION], verify FILE [DESCRIPTION] or dump. Each prints what seqforge's
// command of the same work prints (load, verify, decode) and answers the subcommand and seqforge's exit status
// (-1 for 255). Throws std::runtime_error for another subcommand, and on the real board, whose FPGA has no such core.
tsResult timingProgram(tcBoardSession& aSession, tcArguments& aArguments);

}  // namespace camsim
