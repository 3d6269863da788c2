// The kernel's commands, each under the emulated board's lock because the framework's thread calls into it.
#include "camsim/kernel_commands.h"

#include <sstream>
#include <stdexcept>

#include "camsim/script_arguments.h"

namespace camsim
{

namespace
{

std::string claim(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    const std::uint32_t address = word(arguments, "address");
    if (address > 0x7F)
        throw std::runtime_error("not an I2C address: " + hex(address));
    hardware.claimI2cAddress(static_cast<int>(address));
    return hex(address);
}

std::string spiMode(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    std::string mode;
    const bool setting = static_cast<bool>(arguments >> mode);
    std::istringstream modeText(mode);
    const std::uint32_t value = setting ? word(modeText, "mode") : 0;
    if (value > 3)
        throw std::runtime_error("no SPI mode " + mode);
    std::string result;
    hardware.locked(
        [&]
        {
            if (setting)
                hardware.spidev().mode = value;
            result = std::to_string(hardware.spidev().mode);
        });
    return result;
}

std::string uio(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    const std::string number = name(arguments, "number");
    if (number == "none")
    {
        hardware.setPwmUio(-1);
        return number;
    }
    std::istringstream numberText(number);
    const int value = integer(numberText, "number");
    if (value < 0)
        throw std::runtime_error("no UIO number " + number);
    hardware.setPwmUio(value);
    return "/dev/uio" + std::to_string(value);
}

std::string systemRam(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    const long long base = number(arguments, "address");
    const long long bytes = number(arguments, "bytes");
    if (base < 0 || bytes <= 0)
        throw std::runtime_error("not a memory range");
    hardware.locked(
        [&] { hardware.fpga().addSystemRam(static_cast<std::uint64_t>(base), static_cast<std::uint64_t>(bytes)); });
    return hex(static_cast<std::uint32_t>(base)) + " " + std::to_string(bytes);
}

std::string bridge(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    const std::string state = name(arguments, "on or off");
    if (state != "on" && state != "off")
        throw std::runtime_error("bridge is on or off, not " + state);
    hardware.locked([&] { hardware.fpga().setBridge(state == "on"); });
    return state;
}

}  // namespace

std::string kernelOperation(emu::tcEmulatedBoard& hardware, const std::string& name, std::istream& arguments,
                            bool& known)
{
    known = true;
    if (name == "claim")
        return claim(hardware, arguments);
    if (name == "spimode")
        return spiMode(hardware, arguments);
    if (name == "uio")
        return uio(hardware, arguments);
    if (name == "sysram")
        return systemRam(hardware, arguments);
    if (name == "bridge")
        return bridge(hardware, arguments);
    known = false;
    return {};
}

}  // namespace camsim
