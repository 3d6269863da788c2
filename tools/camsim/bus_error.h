// camrun::reportBusErrors: a bus error on an FPGA access ends camrun with a message saying what it means.
#pragma once

namespace camrun
{

// Exit status of a run that a bus error ended.
constexpr int kBusErrorStatus = 3;

// From now on SIGBUS writes what it means on the board (the FPGA bridge off or the FPGA not configured) to standard
// error and ends the process with kBusErrorStatus: the board's state after a faulted access cannot be trusted.
void reportBusErrors();

}  // namespace camrun
