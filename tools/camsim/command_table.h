// camsim::commandTable: the board's script commands, one row each: the list, their arguments and their behaviour.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "camsim/board_session.h"
#include "camsim/command_result.h"

namespace camsim
{

struct tsCommand
{
    const char* name;
    // The arguments as the help shows them ("Y X W H"; "" for none).
    const char* arguments;
    // What it does and answers, in one line.
    const char* summary;
    // Only the emulated board has it: refused on the real board.
    bool emulatorOnly;
    // Takes the arguments' words and answers; throws std::runtime_error for a bad argument or a failed check.
    tsResult (*handler)(tcBoardSession& aSession, std::istream& aArguments);
    // Reaches beyond the board into the process and its files: a trace file at a path the script names, a bus error
    // that ends the process. A fuzzer leaves these lines out.
    bool hostEffect = false;
};

const std::vector<tsCommand>& commandTable();
// The row of the command, or null.
const tsCommand* findCommand(const std::string& aName);
// "<name> <arguments>": what a help line starts with.
std::string synopsis(const tsCommand& aCommand);

}  // namespace camsim
