// The hardware commands, each run under the emulated board's lock because the framework's thread calls into it.
#include "camsim/emulated_hardware.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "camsim/script_arguments.h"
#include "emulator/timeline_queries.h"
#include "emulator/vcd_writer.h"
#include "gatecores/core_registers.h"

namespace camsim
{

namespace
{

// Maps the words a script uses to the board's calls. The map is built once; fail parses its call
// with it, and unfiredFaults reads it backwards to name pending faults.
const std::map<std::string, emu::teCall>& callNames()
{
    static const std::map<std::string, emu::teCall> names{
        {"open", emu::teCall::eeOpen},   {"ioctl", emu::teCall::eeIoctl},      {"read", emu::teCall::eeRead},
        {"write", emu::teCall::eeWrite}, {"mmap", emu::teCall::eeMmap},        {"poll", emu::teCall::eePoll},
        {"sleep", emu::teCall::eeSleep}, {"gpiowait", emu::teCall::eeGpioWait}};
    return names;
}

float volts(std::istream& aArguments)
{
    std::string token = name(aArguments, "volts");
    // Written with a point whatever the process's locale: the Python module runs in its user's, where strtof
    // would want a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    // Cleared so that ERANGE can only come from this conversion.
    errno = 0;
    float value = strtof_l(token.c_str(), &end, cLocale);
    // A rail carries a finite voltage: nan, inf and what overflows a float are no reading of the converter.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value))
    {
        throw std::runtime_error("not a voltage: " + token);
    }
    return value;
}

// A stage's delay in microseconds, or "never".
std::int64_t delay(std::istream& aArguments)
{
    std::string token = name(aArguments, "delay");
    if (token == "never")
    {
        // kNever stands for the word never, and delayText turns it back.
        return emu::tcFrameControllerModel::kNever;
    }
    char* end = nullptr;
    errno = 0;
    // Base 0 takes decimal, 0x hex and leading-zero octal: "0x10" is 16 and "010" is 8.
    long long value = std::strtoll(token.c_str(), &end, 0);
    // Trailing text, a negative number and a value beyond long long are all refused.
    if (*end != '\0' || value < 0 || errno == ERANGE)
    {
        throw std::runtime_error("not a delay: " + token);
    }
    return value;
}

std::string delayText(std::int64_t aMicroseconds)
{
    return aMicroseconds == emu::tcFrameControllerModel::kNever ? "never" : std::to_string(aMicroseconds);
}

}  // namespace

tsResult tcEmulatedHardware::fault(std::istream& aArguments)
{
    std::string stage = name(aArguments, "stage");
    emu::tcFrameControllerModel& link = mBoard.frameController();
    // "lanes" takes a lane mask, while the three timed stages take a delay.
    if (stage == "lanes")
    {
        std::uint32_t lanes = word(aArguments, "lanes");
        mBoard.locked([&] { link.setStuckLanes(lanes); });
        return resultOf({stage, tsHexWord{lanes}});
    }
    // A member pointer lets the three timed stages share the parsing, locking and result below.
    void (emu::tcFrameControllerModel::*setter)(std::int64_t) = nullptr;
    if (stage == "pll")
    {
        setter = &emu::tcFrameControllerModel::setPllLockTime;
    }
    else if (stage == "dpa")
    {
        setter = &emu::tcFrameControllerModel::setDpaLockTime;
    }
    else if (stage == "align")
    {
        setter = &emu::tcFrameControllerModel::setAlignTime;
    }
    else
    {
        throw std::runtime_error("no fault of stage " + stage);
    }
    // The delay is parsed only after the stage is known, so an unknown stage is reported before a
    // bad delay.
    std::int64_t microseconds = delay(aArguments);
    mBoard.locked([&] { (link.*setter)(microseconds); });
    return resultOf({stage, delayText(microseconds)});
}

tsResult tcEmulatedHardware::fail(std::istream& aArguments)
{
    std::string call = name(aArguments, "call");
    const auto found = callNames().find(call);
    if (found == callNames().end())
    {
        throw std::runtime_error("no call " + call);
    }
    std::string path = name(aArguments, "path");
    int error = integer(aArguments, "errno");
    // Error numbers are positive, so 0 and negative values are refused.
    if (error <= 0)
    {
        throw std::runtime_error("not an errno value: " + std::to_string(error));
    }
    // Records the fault with the board; the result echoes the call, path and errno.
    mBoard.failCall(found->second, path, error);
    return resultOf({call, path, static_cast<long long>(error)});
}

tsResult tcEmulatedHardware::unfiredFaults()
{
    tsResult result;
    // Each fault still pending is listed by its call word, path and errno, as in "2 faults never
    // fired: open A 5, read B 11"; with nothing pending the failure stays empty.
    const std::vector<emu::tsPendingFault> pending = mBoard.pendingFaults();
    for (const emu::tsPendingFault& fault : pending)
    {
        // The call's word is found by searching the map's values.
        const auto named = std::find_if(callNames().begin(), callNames().end(),
                                        [&](const auto& aName) { return aName.second == fault.call; });
        result.failure +=
            (result.failure.empty() ? "" : ", ") + named->first + " " + fault.path + " " + std::to_string(fault.error);
    }
    if (!pending.empty())
    {
        result.failure = std::to_string(pending.size()) + " faults never fired: " + result.failure;
    }
    return result;
}

tsResult tcEmulatedHardware::pwm(std::istream& /*arguments*/)
{
    namespace pwm = gatecores::pwm;
    tcValues state;
    // All four values are read under one lock, so they belong to the same moment.
    mBoard.locked(
        [&]
        {
            emu::tcFpgaSpace& fpga = mBoard.fpga();
            state = {static_cast<long long>(fpga.read32(emu::tcPwmModel::kBase + pwm::kPeriod)),
                     static_cast<long long>(fpga.read32(emu::tcPwmModel::kBase + pwm::kDuty)), mBoard.pwm().running(),
                     static_cast<long long>(mBoard.pwm().periods())};
        });
    return resultOf(std::move(state));
}

tsResult tcEmulatedHardware::violations(std::istream& aArguments)
{
    tsResult listed;
    // All violations are listed from the first, whether or not a count follows.
    listed.lines = violationLines(0);
    const std::size_t count = listed.lines.size();
    listed.values = {static_cast<long long>(count)};
    std::string declared;
    // Without a count, the list is the whole result and nothing is declared.
    if (!(aArguments >> declared))
    {
        return listed;
    }
    // The count is first read as a word, so its absence can be told apart from a malformed count;
    // it is parsed only after that.
    std::istringstream number(declared);
    const auto expected = static_cast<std::size_t>(word(number, "count"));
    // A wrong count marks the result failed rather than throwing, so the lines still reach the
    // output; only a matching count is stored as declared.
    if (expected != count)
    {
        listed.failure = std::to_string(count) + " violations, not " + declared;
    }
    else
    {
        mDeclaredViolations = count;
    }
    return listed;
}

tsResult tcEmulatedHardware::history(std::istream& aArguments)
{
    std::string signal = name(aArguments, "signal");
    tcValues changes{signal};
    mBoard.locked(
        [&]
        {
            const emu::tcTimeline& timeline = mBoard.timeline();
            // One-bit signals are shown as bits and wider ones as vectors.
            const bool bit = timeline.signals()[emu::wholeSignal(timeline, signal)].width == 1;
            for (const auto& change : timeline.history(signal))
            {
                changes.emplace_back(tsChange{change.first, change.second, !bit});
            }
        });
    return resultOf(std::move(changes));
}

tsResult tcEmulatedHardware::held(std::istream& aArguments)
{
    const emu::tsEdge edge = emu::tsEdge::parse(name(aArguments, "SIGNAL=VALUE"));
    const long long least = number(aArguments, "microseconds");
    // A hold needs a value to hold, so an edge that accepts any value is refused.
    if (edge.anyValue)
    {
        throw std::runtime_error("held needs SIGNAL=VALUE");
    }
    // No stretch is shorter than nothing: a negative least would pass whatever the signal did.
    if (least < 0)
    {
        throw std::runtime_error("not a duration: " + std::to_string(least));
    }
    emu::tsHold hold{};
    mBoard.locked([&] { hold = emu::shortestHold(mBoard.timeline(), edge.signal, edge.value); });
    // A hold that never ended is refused rather than measured.
    if (!hold.ended)
    {
        throw std::runtime_error(edge.text() + " never ended");
    }
    // For example, a least of 100 with a shortest stretch of 80 starting at 2000 fails with "held
    // only 80 us from 2000 us".
    if (hold.shortest < least)
    {
        throw std::runtime_error(edge.text() + " held only " + std::to_string(hold.shortest) + " us from " +
                                 std::to_string(hold.at) + " us");
    }
    return resultOf({edge.text(), static_cast<long long>(hold.shortest)});
}

tsResult tcEmulatedHardware::before(std::istream& aArguments)
{
    const emu::tsEdge first = emu::tsEdge::parse(name(aArguments, "first change"));
    const emu::tsEdge second = emu::tsEdge::parse(name(aArguments, "second change"));
    std::int64_t firstUs = 0;
    std::int64_t secondUs = 0;
    long firstAt = -1;
    long secondAt = -1;
    // Both changes are looked up under one lock.
    mBoard.locked(
        [&]
        {
            firstAt = emu::firstChange(mBoard.timeline(), first, firstUs);
            secondAt = emu::firstChange(mBoard.timeline(), second, secondUs);
        });
    // A missing first change fails, while a missing second one is reported as never.
    if (firstAt < 0)
    {
        throw std::runtime_error(first.text() + " never came");
    }
    // Order is compared by the values firstChange returns, not by the times, so two changes in the
    // same microsecond still have an order.
    if (secondAt >= 0 && secondAt < firstAt)
    {
        throw std::runtime_error(second.text() + " came at " + std::to_string(secondUs) + " us, before " +
                                 first.text() + " at " + std::to_string(firstUs) + " us");
    }
    return resultOf({first.text(), static_cast<long long>(firstUs), second.text(),
                     secondAt < 0 ? tcValue(std::string("never")) : tcValue(static_cast<long long>(secondUs))});
}

// trace FILE [bits]: the earlier trace, if any, ends now; the new one starts with the changes still held.
tsResult tcEmulatedHardware::trace(std::istream& aArguments)
{
    std::string path = name(aArguments, "file");
    std::string form;
    // The read fails when nothing follows, which leaves form empty and selects vectors.
    if (aArguments >> form && form != "bits")
    {
        throw std::runtime_error("no trace form " + form + " (bits, or nothing for vectors)");
    }
    mBoard.locked(
        [&]
        {
            emu::tcTimeline& timeline = mBoard.timeline();
            // The earlier trace, if any, is closed at the current time before the new sink
            // replaces it.
            timeline.closeSink(mBoard.nowUs());
            timeline.setSink(std::make_unique<emu::tcVcdWriter>(
                path, timeline, form.empty() ? emu::teVcdForm::eeVectors : emu::teVcdForm::eeBits));
            try
            {
                // Writes the changes still held into the new file at once, so a file that cannot
                // be written fails this command.
                timeline.flush();
            }
            catch (const std::runtime_error&)
            {
                timeline.setSink(nullptr);  // a trace that failed is not written on
                throw;
            }
        });
    return form.empty() ? resultOf({path}) : resultOf({path, form});
}

std::string tcEmulatedHardware::endTrace()
{
    std::string failure;
    // A failure is returned as text rather than thrown, so the caller can report it after the
    // board is gone.
    mBoard.locked(
        [&]
        {
            try
            {
                mBoard.timeline().closeSink(mBoard.nowUs());
            }
            catch (const std::runtime_error& error)
            {
                failure = error.what();
            }
        });
    return failure;
}

tsResult tcEmulatedHardware::spi(std::istream& aArguments)
{
    const long long reg = number(aArguments, "register");
    // The sensor's registers have 16-bit addresses: a wider number would wrap onto another register.
    if (reg < 0 || reg > 0xFFFF)
    {
        throw std::runtime_error("no sensor register " + std::to_string(reg));
    }
    // The answer starts with the register number in hex.
    tcValues answer{tsHexWord{static_cast<std::uint32_t>(reg)}};
    mBoard.locked(
        [&]
        {
            const auto& registers = mBoard.sensor().registers();
            const auto found = registers.find(static_cast<std::uint16_t>(reg));
            if (found == registers.end())
            {
                // A register missing from the sensor's map is shown as "unwritten" rather than 0.
                answer.emplace_back(std::string("unwritten"));
            }
            else
            {
                answer.emplace_back(static_cast<long long>(found->second));
            }
        });
    return resultOf(std::move(answer));
}

tsResult tcEmulatedHardware::spiFrames(std::istream& /*arguments*/)
{
    tcValues counts;
    mBoard.locked(
        [&]
        {
            // The transfer count and the rejected-frame count are read together under the lock.
            counts = {static_cast<long long>(mBoard.sensor().transferCount()),
                      static_cast<long long>(mBoard.sensor().rejectedFrames())};
        });
    return resultOf(std::move(counts));
}

tsResult tcEmulatedHardware::fpga(std::istream& aArguments)
{
    std::uint32_t address = word(aArguments, "address");
    std::string value;
    // The value is optional; reading it as a word first tells a plain read from a write.
    const bool writing = static_cast<bool>(aArguments >> value);
    std::istringstream valueText(value);
    std::uint32_t written = writing ? word(valueText, "value") : 0;
    std::uint32_t read = 0;
    mBoard.locked(
        [&]
        {
            // A write is followed by a read of the same address, so the result shows what the
            // register holds afterwards, which need not be the value written.
            if (writing)
            {
                mBoard.fpga().write32(address, written);
            }
            read = mBoard.fpga().read32(address);
        });
    return resultOf({tsHexWord{address}, tsHexWord{read}});
}

tsResult tcEmulatedHardware::gpio(std::istream& aArguments)
{
    std::string line = name(aArguments, "line");
    long long level = 0;
    mBoard.locked([&] { level = mBoard.gpio().level(line); });
    return resultOf({line, level});
}

tsResult tcEmulatedHardware::rail(std::istream& aArguments)
{
    int channel = integer(aArguments, "channel");
    // Only channels 0 to 7 are accepted.
    if (channel < 0 || channel > 7)
    {
        throw std::runtime_error("no channel " + std::to_string(channel));
    }
    float input = volts(aArguments);
    mBoard.setRail(channel, input);
    return resultOf({static_cast<long long>(channel), input});
}

tsResult tcEmulatedHardware::wiring(std::istream& aArguments)
{
    std::uint32_t lanes = word(aArguments, "mask");
    mBoard.locked([&] { mBoard.frameController().setWiring(lanes); });
    // The result shows the wiring as the controller holds it after the set.
    return resultOf({tsHexWord{mBoard.frameController().wiring()}});
}

tsResult tcEmulatedHardware::time(std::istream& /*arguments*/)
{
    long long now = 0;
    mBoard.locked([&] { now = mBoard.nowUs(); });
    return resultOf({now});
}

tsResult tcEmulatedHardware::advance(std::istream& aArguments)
{
    long long microseconds = number(aArguments, "microseconds");
    // Zero passes this check.
    if (microseconds < 0)
    {
        throw std::runtime_error("time runs forward only");
    }
    // The emulated board refuses a move past its clock's limit.
    mBoard.advance(microseconds);
    // The result is the board's time after the move.
    return resultOf({static_cast<long long>(mBoard.nowUs())});
}

}  // namespace camsim
