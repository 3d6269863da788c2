// camsim::timingSummary: the board's timing at a glance, as its members and the sensor's registers hold it.
#pragma once

#include <istream>

#include "camsim/board_session.h"
#include "camsim/command_result.h"

namespace camsim
{

// Frame interval, exposure and readout time (µs), line time (µs), exposure start line, frame state and the readout
// window's first and last sensor rows, each after its name: what a setter did to the others shows in one line.
tsResult timingSummary(tcBoardSession& aSession, std::istream& aArguments);

}  // namespace camsim
