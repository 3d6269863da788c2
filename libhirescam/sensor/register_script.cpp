// tc120MXS register scripts: hexadecimal register writes and delays played to the sensor under the register lock.
#include "board_file.h"
#include "register_lock.h"
#include "system.h"
#include "tc120mxs.h"

#include <exception>
#include <iostream>
#include <sstream>

namespace
{

const char* const kInitRegisters = "void tc120MXS::SensorInitRegisters()";
const char* const kFromFile = "void tc120MXS::writeRegistersFromFile(const string&)";
const char* const kInitScript = "120MXS_registers.txt";

constexpr std::uint16_t kDelayAddress = 0x400;  // a script line with this address waits instead of writing
constexpr useconds_t kClockStartUs = 10;        // master clock running before the first register write
constexpr std::size_t kScriptSizeLimit = 1024 * 1024;

// One script line's reading: what it names and how the stream ended up.
struct tsScriptLine
{
    std::uint16_t address = 0;
    std::uint32_t value = 0;
    bool rejected = false;  // a read failed before the end of the line
    bool complete = false;  // both numbers were read
    bool eof = false;
    bool good = false;
    bool fail = false;
    bool bad = false;
};

// Reads one hexadecimal number unless only blanks are left; true when the line ended before it. A number that was
// there but could not be read (not a digit, or too large) fails the stream, also at the end of the line.
template <typename tNumber>
bool endedBefore(std::istringstream& aNumbers, tNumber& aNumber)
{
    if (aNumbers.eof() || (aNumbers >> std::ws).eof())
    {
        return true;
    }
    aNumbers >> aNumber;
    return false;
}

tsScriptLine parseScriptLine(const std::string& aText)
{
    tsScriptLine line;
    std::istringstream numbers(aText);
    numbers >> std::hex;
    const bool ended = endedBefore(numbers, line.address) || (!numbers.fail() && endedBefore(numbers, line.value));
    line.eof = numbers.eof();
    line.good = numbers.good();
    line.fail = numbers.fail();
    line.bad = numbers.bad();
    line.complete = !ended && !line.fail;
    line.rejected = line.fail;
    return line;
}

void reportRejectedLine(const std::string& aPath, int aNumber, const std::string& aText, const tsScriptLine& aLine)
{
    std::cerr << std::endl;
    std::cerr << "Error writing registers: " << aPath << " " << aNumber << ": " << aText << "\n"
              << "eof: " << aLine.eof << " good: " << aLine.good << " fail: " << aLine.fail << " bad: " << aLine.bad
              << std::endl;
}

}  // namespace

void tc120MXS::SensorInitRegisters()
{
    mClockEnable.SetValue(1);
    platform::sys().usleep(kClockStartUs);
    std::cout << kInitRegisters << ": Configuring initial settings " << std::flush;
    writeRegistersFromFile(kInitScript);
    std::cout << kInitRegisters << ": Done!" << std::endl;
}

void tc120MXS::writeRegistersFromFile(const std::string& aPath)
{
    // Held for the whole script, delays included, so no other write falls between two of its lines.
    tcRegisterLockGuard guard(mRegisterLock);
    const platform::tsBoardFile file = platform::readBoardFile(aPath, kScriptSizeLimit);
    std::cout << std::endl;
    std::cout << kFromFile << "File: " << aPath << std::endl;
    // A missing script is no error (the sensor stays unconfigured); one that is not a script file is said so.
    if (file.status == platform::tsBoardFile::eeRefused)
    {
        std::cerr << kFromFile << ": " << aPath << ": " << file.error << std::endl;
    }
    std::istringstream script(file.text);

    std::string text;
    for (int number = 1; std::getline(script, text); ++number)
    {
        if (!text.empty() && text[0] == '#')
        {
            continue;
        }
        const tsScriptLine line = parseScriptLine(text);
        if (line.rejected)
        {
            reportRejectedLine(aPath, number, text, line);
            throw std::exception();
        }
        // A line that ended before both numbers has nothing to write.
        if (!line.complete)
        {
            continue;
        }
        if (line.address == kDelayAddress)
        {
            platform::sys().usleep(line.value);
            continue;
        }
        std::cout << std::hex << line.address << ": " << line.value << std::dec << std::endl;
        writeRegisterUnlocked(line.address, line.value);
    }
}
