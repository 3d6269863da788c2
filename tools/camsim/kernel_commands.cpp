// The commands that set up what the board's kernel and device tree do, each under the emulated board's lock.
#include "camsim/emulated_hardware.h"

#include <sstream>
#include <stdexcept>

#include "camsim/script_arguments.h"

namespace camsim
{

namespace
{

// 7-bit I2C addresses; spidev's modes are CPOL and CPHA, 0 to 3.
constexpr std::uint32_t kLastI2cAddress = 0x7F;
constexpr std::uint32_t kLastSpiMode = 3;
// The physical address space of the board's 32-bit processor.
constexpr std::uint64_t kPhysicalLimit = 1ULL << 32;

}  // namespace

tsResult tcEmulatedHardware::claim(tcArguments& aArguments)
{
    const std::uint32_t address = word(aArguments, "address");
    // Only 7-bit addresses pass, so 0x80 is refused.
    if (address > kLastI2cAddress)
    {
        throw std::runtime_error("not an I2C address: " + hex(address));
    }
    mBoard.claimI2cAddress(static_cast<int>(address));
    return resultOf({tsHexWord{address}});
}

// spimode [MODE]: without MODE only shows it.
tsResult tcEmulatedHardware::spiMode(tcArguments& aArguments)
{
    const std::optional<tcArgument> mode = aArguments.next();
    // Without a mode the value is 0, so the range check passes and the current mode is only shown.
    const std::uint32_t value = mode ? word(*mode, "mode") : 0;
    const bool setting = mode.has_value();
    if (value > kLastSpiMode)
    {
        throw std::runtime_error("no SPI mode " + spelled(*mode));
    }
    long long shown = 0;
    mBoard.locked(
        [&]
        {
            if (setting)
            {
                mBoard.spidev().mode = value;
            }
            // The mode is read back under the same lock, whether or not it was set.
            shown = mBoard.spidev().mode;
        });
    return resultOf({shown});
}

tsResult tcEmulatedHardware::uio(tcArguments& aArguments)
{
    const std::optional<tcArgument> number = aArguments.next();
    if (!number)
    {
        throw std::runtime_error("missing UIO number");
    }
    // "none" passes -1 to the board and is shown as none; any other word must be a non-negative
    // number, shown as /dev/uioN.
    if (spelled(*number) == "none")
    {
        mBoard.setPwmUio(-1);
        return resultOf({std::string("none")});
    }
    const int value = integer(*number, "UIO number");
    if (value < 0)
    {
        throw std::runtime_error("no UIO number " + spelled(*number));
    }
    mBoard.setPwmUio(value);
    return resultOf({"/dev/uio" + std::to_string(value)});
}

tsResult tcEmulatedHardware::systemRam(tcArguments& aArguments)
{
    const std::uint32_t base = word(aArguments, "address");
    const std::uint32_t bytes = word(aArguments, "bytes");
    // The end is summed in 64 bits, so a range past 4 GiB is refused rather than wrapping. Base
    // 0xFFFF0000 with 0x20000 bytes ends at 0x100010000 and fails, while a range ending exactly at
    // 2^32 passes.
    if (bytes == 0 || base + static_cast<std::uint64_t>(bytes) > kPhysicalLimit)
    {
        throw std::runtime_error("not a memory range: " + hex(base) + " " + std::to_string(bytes) + " bytes");
    }
    mBoard.locked([&] { mBoard.fpga().addSystemRam(base, bytes); });
    return resultOf({tsHexWord{base}, static_cast<long long>(bytes)});
}

tsResult tcEmulatedHardware::bridge(tcArguments& aArguments)
{
    const std::string state = name(aArguments, "on or off");
    // Only the words on and off are accepted, and the result echoes the state.
    if (state != "on" && state != "off")
    {
        throw std::runtime_error("the bridge is on or off, not " + state);
    }
    mBoard.locked([&] { mBoard.fpga().setBridge(state == "on"); });
    return resultOf({state});
}

}  // namespace camsim
