// The tempprobe command line: bus and address options, one temperature read and its report.
#include "tempprobe/tempprobe_command.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "tempprobe/temp_probe.h"

namespace
{
constexpr int kDefaultBus = 1;
constexpr int kDefaultAddress = 0x4A;

int usage(const char* apProgram)
{
    std::fprintf(stderr, "Usage: %s [-b <busnum>] [-a <addr>]\n", apProgram);
    std::fprintf(stderr, "Defaults: bus = %d, addr=0x%x\n", kDefaultBus, static_cast<unsigned>(kDefaultAddress));
    std::fflush(stderr);
    return -1;
}

// Reads a whole non-negative number in aBase (base 16 takes an optional 0x). Anything else is refused: a
// misread bus or address would read some other device.
bool parseNumber(const char* apText, int aBase, int& arValue)
{
    if (!std::isalnum(static_cast<unsigned char>(*apText)))
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(apText, &end, aBase);
    if (errno != 0 || *end != '\0' || value > static_cast<unsigned long long>(INT_MAX))
    {
        return false;
    }
    arValue = static_cast<int>(value);
    return true;
}
}  // namespace

int RunTempprobe(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "tempprobe";
    int bus = kDefaultBus;
    int address = kDefaultAddress;
    opterr = 0;  // every option error gets the usage instead
    optind = 0;  // a full restart of getopt, so the command line can be run more than once in a process
    for (int option = getopt(argc, argv, "a:b:h"); option != -1; option = getopt(argc, argv, "a:b:h"))
    {
        const bool parsed =
            (option == 'a' && parseNumber(optarg, 16, address)) || (option == 'b' && parseNumber(optarg, 10, bus));
        if (!parsed)
        {
            return usage(program);
        }
    }

    Corvid::tcTempProbe probe(bus, address);
    float celsius = 0.0f;
    const int result = probe.ReadTemperature(&celsius);
    if (result != 0)
    {
        std::fprintf(stderr, "unable to read temperature [%d, 0x%x]\n", result, static_cast<unsigned>(result));
        std::fflush(stderr);
        return result;
    }
    std::printf("temperature is %.5f C\n", static_cast<double>(celsius));
    std::fflush(stdout);
    return 0;
}
