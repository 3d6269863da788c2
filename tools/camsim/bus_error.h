// camsim::reportBusErrors: a bus error on an FPGA access ends camsim or camrun with a message saying what it means.
#pragma once

namespace camsim
{

// Exit status of a run that a bus error ended.
constexpr int kBusErrorStatus = 3;

// From now on SIGBUS writes, once, what it means on the board (the FPGA bridge off or the FPGA not configured) to
// standard error, prefixed with aProgram, and ends the process with kBusErrorStatus: the board's state after a
// faulted access cannot be trusted. Standard error is written directly, so the message comes whatever the output
// is (a terminal, a pipe, a file).
void reportBusErrors(const char* apProgram);

}  // namespace camsim
