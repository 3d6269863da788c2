// The hardware commands, each run under the emulated board's lock because the framework's thread calls into it.
#include "camsim/hardware_commands.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "gatecores/core_registers.h"
#include "camsim/emulator_commands.h"
#include "camsim/script_arguments.h"
#include "emulator/timeline_queries.h"
#include "emulator/vcd_writer.h"

namespace camsim
{

namespace
{

// The virtual clock stays below 2^62 µs (146000 years), so the models' deadlines (now plus a wait) cannot overflow.
constexpr long long kClockLimitUs = 1LL << 62;

const std::map<std::string, emu::teCall>& callNames()
{
    static const std::map<std::string, emu::teCall> names{
        {"open", emu::teCall::eeOpen},   {"ioctl", emu::teCall::eeIoctl}, {"read", emu::teCall::eeRead},
        {"write", emu::teCall::eeWrite}, {"mmap", emu::teCall::eeMmap},   {"poll", emu::teCall::eePoll}};
    return names;
}

float volts(std::istream& arguments)
{
    std::string token = name(arguments, "volts");
    char* end = nullptr;
    float value = std::strtof(token.c_str(), &end);
    if (*end != '\0')
        throw std::runtime_error("not a voltage: " + token);
    return value;
}

// A stage's delay in microseconds, or "never".
std::int64_t delay(std::istream& arguments)
{
    std::string token = name(arguments, "delay");
    if (token == "never")
        return emu::tcFrameControllerModel::kNever;
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 0);
    if (*end != '\0' || value < 0)
        throw std::runtime_error("not a delay: " + token);
    return value;
}

std::string delayText(std::int64_t microseconds)
{
    return microseconds == emu::tcFrameControllerModel::kNever ? "never" : std::to_string(microseconds);
}

std::string fault(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    std::string stage = name(arguments, "stage");
    emu::tcFrameControllerModel& link = hardware.frameController();
    if (stage == "lanes")
    {
        std::uint32_t lanes = word(arguments, "lanes");
        hardware.locked([&] { link.setStuckLanes(lanes); });
        return stage + " " + hex(lanes);
    }
    void (emu::tcFrameControllerModel::*setter)(std::int64_t) = nullptr;
    if (stage == "pll")
        setter = &emu::tcFrameControllerModel::setPllLockTime;
    else if (stage == "dpa")
        setter = &emu::tcFrameControllerModel::setDpaLockTime;
    else if (stage == "align")
        setter = &emu::tcFrameControllerModel::setAlignTime;
    else
        throw std::runtime_error("no fault of stage " + stage);
    std::int64_t microseconds = delay(arguments);
    hardware.locked([&] { (link.*setter)(microseconds); });
    return stage + " " + delayText(microseconds);
}

std::string failCall(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    std::string call = name(arguments, "call");
    const auto found = callNames().find(call);
    if (found == callNames().end())
        throw std::runtime_error("no call " + call);
    std::string path = name(arguments, "path");
    int error = integer(arguments, "errno");
    if (error <= 0)
        throw std::runtime_error("not an errno value: " + std::to_string(error));
    hardware.failCall(found->second, path, error);
    return call + " " + path + " " + std::to_string(error);
}

std::string pwmState(emu::tcEmulatedBoard& hardware)
{
    namespace pwm = gatecores::pwm;
    std::string result;
    hardware.locked(
        [&]
        {
            emu::tcFpgaSpace& fpga = hardware.fpga();
            result = std::to_string(fpga.read32(emu::tcPwmModel::kBase + pwm::kPeriod)) + " " +
                     std::to_string(fpga.read32(emu::tcPwmModel::kBase + pwm::kDuty)) + " " +
                     text(hardware.pwm().running()) + " " + std::to_string(hardware.pwm().periods());
        });
    return result;
}

// Lists the violations recorded from aFirst on; their count.
std::size_t listViolations(emu::tcEmulatedBoard& hardware, std::size_t first, std::ostream& out)
{
    std::size_t count = 0;
    hardware.locked(
        [&]
        {
            const std::vector<emu::tsViolation>& all = hardware.violations();
            for (std::size_t index = first; index < all.size(); ++index)
                out << "violation " << all[index].line() << "\n";
            count = all.size();
        });
    out.flush();
    return count;
}

std::string violations(emu::tcEmulatedBoard& hardware, tsHardwareRun& run, std::istream& arguments, std::ostream& out)
{
    const std::size_t count = listViolations(hardware, 0, out);
    std::string declared;
    if (!(arguments >> declared))
        return std::to_string(count);
    std::istringstream number(declared);
    const auto expected = static_cast<std::size_t>(word(number, "count"));
    if (expected != count)
        throw std::runtime_error(std::to_string(count) + " violations, not " + declared);
    run.declaredViolations = count;
    return std::to_string(count);
}

std::string history(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    std::string signal = name(arguments, "signal");
    std::ostringstream result;
    result << signal;
    hardware.locked(
        [&]
        {
            const emu::tcTimeline& timeline = hardware.timeline();
            const int number = timeline.find(signal);
            if (number < 0)
                throw std::runtime_error("no signal " + signal);
            const bool bit = timeline.signals()[static_cast<std::size_t>(number)].width == 1;
            for (const auto& change : timeline.history(signal))
            {
                result << ' ' << change.first << ':';
                if (bit)
                    result << change.second;
                else
                    result << "0x" << std::hex << change.second << std::dec;
            }
        });
    return result.str();
}

std::string held(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    const emu::tsEdge edge = emu::tsEdge::parse(name(arguments, "SIGNAL=VALUE"));
    const long long least = number(arguments, "microseconds");
    if (edge.anyValue)
        throw std::runtime_error("held needs SIGNAL=VALUE");
    emu::tsHold hold{};
    hardware.locked([&] { hold = emu::shortestHold(hardware.timeline(), edge.signal, edge.value); });
    if (!hold.ended)
        throw std::runtime_error(edge.text() + " never ended");
    if (hold.shortest < least)
        throw std::runtime_error(edge.text() + " held only " + std::to_string(hold.shortest) + " us from " +
                                 std::to_string(hold.at) + " us");
    return edge.text() + " " + std::to_string(hold.shortest);
}

std::string before(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    const emu::tsEdge first = emu::tsEdge::parse(name(arguments, "first change"));
    const emu::tsEdge second = emu::tsEdge::parse(name(arguments, "second change"));
    std::int64_t firstUs = 0;
    std::int64_t secondUs = 0;
    long firstAt = -1;
    long secondAt = -1;
    hardware.locked(
        [&]
        {
            firstAt = emu::firstChange(hardware.timeline(), first, firstUs);
            secondAt = emu::firstChange(hardware.timeline(), second, secondUs);
        });
    if (firstAt < 0)
        throw std::runtime_error(first.text() + " never came");
    if (secondAt >= 0 && secondAt < firstAt)
        throw std::runtime_error(second.text() + " came at " + std::to_string(secondUs) + " us, before " +
                                 first.text() + " at " + std::to_string(firstUs) + " us");
    return first.text() + " " + std::to_string(firstUs) + " " + second.text() + " " +
           (secondAt < 0 ? std::string("never") : std::to_string(secondUs));
}

// trace FILE [bits]: the earlier trace, if any, ends now; the new one starts with the changes still held.
std::string trace(emu::tcEmulatedBoard& hardware, std::istream& arguments)
{
    std::string path = name(arguments, "file");
    std::string form;
    if (arguments >> form && form != "bits")
        throw std::runtime_error("no trace form " + form + " (bits, or nothing for vectors)");
    hardware.locked(
        [&]
        {
            emu::tcTimeline& timeline = hardware.timeline();
            timeline.closeSink(hardware.nowUs());
            timeline.setSink(std::make_unique<emu::tcVcdWriter>(
                path, timeline, form.empty() ? emu::teVcdForm::eeVectors : emu::teVcdForm::eeBits));
            try
            {
                timeline.flush();
            }
            catch (const std::runtime_error&)
            {
                timeline.setSink(nullptr);  // a trace that failed is not written on
                throw;
            }
        });
    return form.empty() ? path : path + " " + form;
}

}  // namespace

std::string endTrace(emu::tcEmulatedBoard& hardware)
{
    std::string failure;
    hardware.locked(
        [&]
        {
            try
            {
                hardware.timeline().closeSink(hardware.nowUs());
            }
            catch (const std::runtime_error& error)
            {
                failure = error.what();
            }
        });
    return failure;
}

std::string undeclaredViolations(emu::tcEmulatedBoard& hardware, const tsHardwareRun& run, std::ostream& out)
{
    std::size_t count = 0;
    hardware.locked([&] { count = hardware.violations().size(); });
    if (count <= run.declaredViolations)
        return "";
    listViolations(hardware, run.declaredViolations, out);
    return std::to_string(count - run.declaredViolations) + " undeclared violations";
}

std::string hardwareOperation(emu::tcEmulatedBoard& hardware, tsHardwareRun& run, const std::string& command,
                              std::istream& arguments, std::ostream& out, bool& known)
{
    known = emulatorCommandNames().count(command) != 0;
    std::string result;
    if (!known)
        return result;
    if (command == "spi")
    {
        std::uint32_t reg = word(arguments, "register");
        hardware.locked(
            [&]
            {
                const auto& registers = hardware.sensor().registers();
                const auto found = registers.find(static_cast<std::uint16_t>(reg));
                result = hex(reg) + " " + (found == registers.end() ? "unwritten" : std::to_string(found->second));
            });
        return result;
    }
    if (command == "spiframes")
    {
        hardware.locked(
            [&]
            {
                result = std::to_string(hardware.sensor().transfers().size()) + " " +
                         std::to_string(hardware.sensor().rejectedFrames());
            });
        return result;
    }
    if (command == "fpga")
    {
        std::uint32_t address = word(arguments, "address");
        std::string value;
        const bool writing = static_cast<bool>(arguments >> value);
        std::istringstream valueText(value);
        std::uint32_t written = writing ? word(valueText, "value") : 0;
        hardware.locked(
            [&]
            {
                if (writing)
                    hardware.fpga().write32(address, written);
                result = hex(address) + " " + hex(hardware.fpga().read32(address));
            });
        return result;
    }
    if (command == "gpio")
    {
        std::string line = name(arguments, "line");
        hardware.locked([&] { result = line + " " + std::to_string(hardware.gpio().level(line)); });
        return result;
    }
    if (command == "pwm")
        return pwmState(hardware);
    if (command == "rail")
    {
        int channel = integer(arguments, "channel");
        if (channel < 0 || channel > 7)
            throw std::runtime_error("no channel " + std::to_string(channel));
        float input = volts(arguments);
        hardware.setRail(channel, input);
        std::ostringstream text;
        text << channel << " " << input;
        return text.str();
    }
    if (command == "fault")
        return fault(hardware, arguments);
    if (command == "wiring")
    {
        std::uint32_t lanes = word(arguments, "mask");
        hardware.locked([&] { hardware.frameController().setWiring(lanes); });
        return hex(hardware.frameController().wiring());
    }
    if (command == "fail")
        return failCall(hardware, arguments);
    if (command == "violations")
        return violations(hardware, run, arguments, out);
    if (command == "history")
        return history(hardware, arguments);
    if (command == "held")
        return held(hardware, arguments);
    if (command == "before")
        return before(hardware, arguments);
    if (command == "trace")
        return trace(hardware, arguments);
    if (command == "time")
    {
        hardware.locked([&] { result = std::to_string(hardware.nowUs()); });
        return result;
    }
    if (command == "advance")
    {
        long long microseconds = number(arguments, "microseconds");
        if (microseconds < 0)
            throw std::runtime_error("time runs forward only");
        bool beyondLimit = false;
        hardware.locked([&] { beyondLimit = microseconds >= kClockLimitUs - hardware.nowUs(); });
        if (beyondLimit)
            throw std::runtime_error("virtual time would pass its limit of 2^62 microseconds");
        hardware.advance(microseconds);
        return std::to_string(hardware.nowUs());
    }
    throw std::logic_error("emulator command " + command + " has no implementation");
}

}  // namespace camsim
