// The tempprobe command line: bus and address options, one temperature read and its report.
#include "tempprobe/tempprobe_command.h"

#include <getopt.h>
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

// --help: the usage that -h and the errors print, then what the options mean.
int help(const char* apProgram)
{
    std::printf("Usage: %s [-b <busnum>] [-a <addr>]\n", apProgram);
    std::printf("Reads the board's temperature sensor on /dev/i2c-<busnum> and prints \"temperature is <degrees> C\".\n"
                "\n"
                "  -b <busnum>  the I2C bus number, decimal (default %d)\n"
                "  -a <addr>    the sensor's address, hexadecimal with or without 0x (default 0x%x)\n"
                "  -h           the short usage on standard error, exit status 255\n"
                "  --help       this text, exit status 0\n"
                "\n"
                "Exit status: 0 the temperature was read; 255 usage, or \"unable to read temperature\" (bus missing,\n"
                "address not selectable, no answer). See tempprobe(1).\n",
                kDefaultBus, static_cast<unsigned>(kDefaultAddress));
    std::fflush(stdout);
    return 0;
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
    constexpr int kHelpOption = 0x100;  // beyond every option letter
    const option longOptions[] = {{"help", no_argument, nullptr, kHelpOption}, {nullptr, 0, nullptr, 0}};
    for (int option; (option = getopt_long(argc, argv, "a:b:h", longOptions, nullptr)) != -1;)
    {
        if (option == kHelpOption)
        {
            return help(program);
        }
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
