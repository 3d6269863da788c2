// The script host of the command table: reads lines, runs each command, shows its result as text.
#include "camsim/script_runner.h"

#include <sstream>
#include <stdexcept>

namespace camsim
{

namespace
{

// Reads a line as std::getline does, but refuses one longer than limit (a script of endless bytes, /dev/zero).
bool readLine(std::istream& aScript, std::string& aLine, std::size_t aLimit)
{
    aLine.clear();
    for (int character; (character = aScript.get()) != std::char_traits<char>::eof();)
    {
        if (character == '\n')
        {
            return true;
        }
        if (aLine.size() == aLimit)
        {
            throw std::runtime_error("line longer than " + std::to_string(aLimit) + " characters");
        }
        aLine.push_back(static_cast<char>(character));
    }
    return !aLine.empty();
}

}  // namespace

tcScriptRunner::tcScriptRunner(RozEdarur::tcSensorBoard& aBoard, tcEmulatorFace* aEmulator, int aSensorType,
                               std::ostream& aResults)
    : mEmulator(aEmulator),
      mResults(aResults),
      mSession(aBoard, aEmulator, aSensorType)
{
}

bool tcScriptRunner::run(std::istream& aScript)
{
    std::string line;
    for (int lineNumber = 1; true; ++lineNumber)
    {
        try
        {
            if (!readLine(aScript, line, kLineLimit))
            {
                break;
            }
            std::size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#')
            {
                continue;
            }
            execute(line.substr(first));
        }
        catch (const std::exception& error)
        {
            mResults << "! line " << lineNumber << ": " << error.what() << std::endl;
            return false;
        }
    }
    if (mEmulator == nullptr)
    {
        return true;
    }
    // What the hardware would not have done fails the run, unless the script declared it; so does a fault it
    // injected that never fired, since the run then did not test what it meant to.
    bool passed = true;
    for (const tsResult& end : {mEmulator->undeclaredViolations(), mEmulator->unfiredFaults()})
    {
        show(end.lines);
        if (!end.failure.empty())
        {
            mResults << "! " << end.failure << std::endl;
            passed = false;
        }
    }
    return passed;
}

void tcScriptRunner::execute(const std::string& aLine)
{
    std::istringstream arguments(aLine);
    std::string name;
    arguments >> name;
    const tsResult result = mSession.run(name, arguments);
    show(result.lines);
    if (!result.failure.empty())
    {
        throw std::runtime_error(result.failure);
    }
    const std::string shown = text(result.values);
    if (name != "expect")
    {
        mSession.setLastResult(shown);
    }
    mResults << "= " << name << (shown.empty() ? "" : " " + shown) << std::endl;
}

void tcScriptRunner::show(const std::vector<tcValues>& aLines)
{
    for (const tcValues& values : aLines)
    {
        mResults << text(values) << "\n";
    }
    mResults.flush();
}

}  // namespace camsim
