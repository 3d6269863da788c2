// camsim::commandTable: the board's script commands, one row each: the list, their arguments, their behaviour and
// their face in Python.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "camsim/board_session.h"
#include "camsim/command_result.h"
#include "camsim/script_arguments.h"

namespace camsim
{

// How an argument of a row's Python method becomes the command's word.
enum class teParameter
{
    eeInteger,  // an int, or what stands for one (operator.index): a text or a float is a TypeError
    eeFlag,     // any truth value, as 0 or 1
    eeText,
    eePath,   // a file name, named as the board names its files
    eeReal,   // a real number (an int or a float), not a text
    eeOnOff,  // a truth value, as on or off
};

struct tsParameter
{
    const char* name;
    teParameter kind;
    // The word that Python's None stands for ("never"); "" leaves the argument out; null: None is refused as any
    // other value of the wrong type.
    const char* none = nullptr;
    // The default as Python writes it ("None", "0"); null: the argument is required.
    const char* fallback = nullptr;
};

// What a row's Python method answers, from the command's values.
enum class teAnswer
{
    eeNothing,
    eeValue,   // the value at index; None where it is the word
    eeIs,      // whether the value at index is the word
    eeTuple,   // every value, as a tuple
    eeList,    // every value, as a list
    eeRegion,  // the region at index, as a Roi
};

struct tsAnswer
{
    teAnswer kind = teAnswer::eeNothing;
    std::size_t index = 0;
    const char* word = nullptr;
};

// The row's method of the Python module, made from this description when the module is imported. A row without a
// method name has none made: the package's own method (a NumPy array, a named tuple) or the script alone runs it.
struct tsPythonFace
{
    const char* method = nullptr;
    std::vector<tsParameter> parameters;
    tsAnswer answer;
    // What the method's docstring says after the row's help line ("(code, setting)"); null: nothing.
    const char* note = nullptr;
};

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
    tsResult (*handler)(tcBoardSession& aSession, tcArguments& aArguments);
    tsPythonFace python = {};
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
