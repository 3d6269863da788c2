// The regbridge command line: options, the two number arguments, one bridge transaction and its report.
#include "regbridge/regbridge_command.h"

#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "regbridge/spi_mm_master_bridge.h"

namespace
{
constexpr const char kDefaultDevicePath[] = "/dev/spidev0.0";
constexpr unsigned kBufferSize = 1024;
constexpr unsigned kWordSize = 4;

int usage(const char* apProgram)
{
    std::fprintf(stderr, "\nUsage: %s [-d <spidevpath>] ADDR [WriteValue]\n", apProgram);
    std::fprintf(stderr, "Defaults: spidevpath='/dev/spidev0.0'\n");
    std::fflush(stderr);
    return -1;
}

// --help: the usage that -h and the errors print, then what the rest of the command line means.
int help(const char* apProgram)
{
    std::printf("Usage: %s [-d <spidevpath>] ADDR [WriteValue]\n", apProgram);
    std::fputs("Reads (without WriteValue) or writes one 32-bit word at ADDR on the FPGA's memory-mapped bus through\n"
               "its SPI bridge, and prints \"Read 0x... from 0x...\" or \"Writing 0x... to 0x...\".\n"
               "ADDR and WriteValue: decimal, hexadecimal with 0x or octal with a leading 0, up to 0xFFFFFFFF.\n"
               "\n"
               "  -d <spidevpath>  the bridge's SPI device (default /dev/spidev0.0)\n"
               "  -h               the short usage on standard error, exit status 255\n"
               "  --help           this text, exit status 0\n"
               "\n"
               "Exit status: 0 the access was confirmed; 255 usage, device not openable or SPI mode not settable;\n"
               "254 no buffers; 253 the access went out but was not confirmed. See regbridge(1).\n",
               stdout);
    std::fflush(stdout);
    return 0;
}

// Reads a whole 32-bit number written in decimal, hexadecimal with 0x or octal with a leading 0. Anything else
// (a sign, trailing text, too large) is refused: a misread number would access the wrong register.
bool parseWord(const char* apText, std::uint32_t& arValue)
{
    if (!std::isdigit(static_cast<unsigned char>(*apText)))
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(apText, &end, 0);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull)
    {
        return false;
    }
    arValue = static_cast<std::uint32_t>(value);
    return true;
}
}  // namespace

int RunRegbridge(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "regbridge";
    std::string devicePath = kDefaultDevicePath;
    optind = 0;  // a full restart of getopt, so the command line can be run more than once in a process
    constexpr int kHelpOption = 0x100;  // beyond every option letter
    const option longOptions[] = {{"help", no_argument, nullptr, kHelpOption}, {nullptr, 0, nullptr, 0}};
    for (int option; (option = getopt_long(argc, argv, "d:h", longOptions, nullptr)) != -1;)
    {
        if (option == kHelpOption)
        {
            return help(program);
        }
        if (option != 'd')
        {
            return usage(program);
        }
        devicePath = optarg;
    }

    const int argumentCount = argc - optind;
    std::uint32_t address = 0;
    std::uint32_t writeValue = 0;
    if (argumentCount < 1 || argumentCount > 2 || !parseWord(argv[optind], address) ||
        (argumentCount == 2 && !parseWord(argv[optind + 1], writeValue)))
    {
        return usage(program);
    }

    tcSPIMMMasterBridge bridge(devicePath, kBufferSize);
    const int result = bridge.initialize();
    if (result != 0)
    {
        return result;
    }

    // The word travels least significant byte first, whatever the host's byte order.
    unsigned char data[kWordSize] = {};
    if (argumentCount == 1)
    {
        bridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, kWordSize, address, data);
        const std::uint32_t value = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                    std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
        std::printf("Read 0x%08X from 0x%08X\n", static_cast<unsigned>(value), static_cast<unsigned>(address));
    }
    else
    {
        for (unsigned index = 0; index < kWordSize; ++index)
        {
            data[index] = static_cast<unsigned char>(writeValue >> (8 * index));
        }
        bridge.transaction(tcSPIMMMasterBridge::kWriteFixedAddress, kWordSize, address, data);
        std::printf("Writing 0x%08X to 0x%08X\n", static_cast<unsigned>(writeValue), static_cast<unsigned>(address));
    }
    std::fflush(stdout);
    return bridge.lastTransactionComplete() ? 0 : kRegbridgeUnconfirmedStatus;
}
