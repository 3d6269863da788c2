// tc120MXS register scripts: hexadecimal register writes and delays played to the sensor under the register lock.
#include "logsink/log.h"
#include "sensor/register_lock.h"
#include "sensor/sensor_messages.h"
#include "sensor/tc120mxs.h"
#include "sys/board_file.h"
#include "sys/system.h"

#include <exception>
#include <sstream>

namespace
{

using sensor_messages::kFromFile;

constexpr std::uint16_t kDelayAddress = 0x400;  // a script line with this address waits instead of writing
constexpr std::size_t kScriptSizeLimit = 1024 * 1024;

// One script line's reading: what it names and how the stream ended up.
struct tsScriptLine
{
    std::uint16_t address = 0;
    std::uint32_t value = 0;
    bool rejected = false;  // a number on the line could not be read
    bool complete = false;  // both numbers were read
    bool eof = false;
    bool good = false;
    bool fail = false;
    bool bad = false;
};

// True when only blanks are left on the line. Looks past a read that failed (a number too large for its width)
// and leaves the stream's state as that read left it, for the report of a rejected line.
bool restIsBlank(std::istringstream& aNumbers)
{
    const std::ios::iostate state = aNumbers.rdstate();
    aNumbers.clear();
    aNumbers >> std::ws;
    const bool blank = aNumbers.eof();
    aNumbers.clear(state);
    return blank;
}

// A line that ends before its value (no number at all, or an address alone, whatever the address read as) names
// nothing to write and is skipped; a number that was there but could not be read (not a digit, or too large for
// its width) rejects the line, also where it ends the line.
tsScriptLine parseScriptLine(const std::string& aText)
{
    tsScriptLine line;
    std::istringstream numbers(aText);
    numbers >> std::hex;
    bool ended = restIsBlank(numbers);
    if (!ended)
    {
        numbers >> line.address;
        ended = restIsBlank(numbers);
    }
    if (!ended && !numbers.fail())
    {
        numbers >> line.value;
    }
    line.eof = numbers.eof();
    line.good = numbers.good();
    line.fail = numbers.fail();
    line.bad = numbers.bad();
    line.rejected = !ended && line.fail;
    line.complete = !ended && !line.fail;
    return line;
}

void reportRejectedLine(const std::string& aPath, int aNumber, const std::string& aText, const tsScriptLine& aLine)
{
    LOG(Sensor, Error) << "\nError writing registers: " << aPath << " " << aNumber << ": " << aText << "\n"
                       << "eof: " << aLine.eof << " good: " << aLine.good << " fail: " << aLine.fail
                       << " bad: " << aLine.bad << '\n';
}

}  // namespace

void tc120MXS::writeRegistersFromFile(const std::string& aPath)
{
    // Held for the whole script, delays included, so no other write falls between two of its lines.
    tcRegisterLockGuard guard(mRegisterLock);
    const platform::tsBoardFile file = platform::readBoardFile(mSeam.pathOf(aPath), kScriptSizeLimit);
    LOG(Sensor, Info) << '\n' << kFromFile << "File: " << aPath << '\n';
    // A missing script is no error (the sensor stays unconfigured); one that is not a script file is said so.
    if (file.status == platform::tsBoardFile::eeRefused)
    {
        LOG(Sensor, Error) << kFromFile << ": " << aPath << ": " << file.error << '\n';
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
            platform::sleepFor(mSeam.sys(), std::chrono::microseconds(line.value));
            continue;
        }
        LOG(Sensor, Info) << std::hex << line.address << ": " << line.value << '\n';
        writeRegisterUnlocked(line.address, line.value);
    }
}
