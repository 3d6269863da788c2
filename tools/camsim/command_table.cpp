// The board's script commands: the plug-in's operations, the framework's commands and the emulated board's, one row
// each.
#include "camsim/command_table.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <type_traits>

#include "camsim/script_arguments.h"
#include "camsim/timing_program.h"
#include "camsim/timing_summary.h"
#include "framekit/multiple_roi_sensor.h"
#include "framekit/register_file.h"

namespace camsim
{

namespace
{

using RozEdarur::ROI;
using RozEdarur::tcSensorBoard;

// One integer (a code or a number) as the whole result.
tsResult code(long long aValue) { return resultOf({aValue}); }

ROI region(std::istream& aArguments)
{
    int y = integer(aArguments, "y");
    int x = integer(aArguments, "x");
    int width = integer(aArguments, "width");
    int height = integer(aArguments, "height");
    return ROI(y, x, width, height);
}

RozEdarur::tcRegisterFile& registerFile() { return *RozEdarur::tcRegisterFile::getInstance(nullptr, true); }

std::string fixedText(const char* aCharacters, std::size_t aSize) { return {aCharacters, strnlen(aCharacters, aSize)}; }

RozEdarur::tcMultipleROISensor& regionList(tcSensorBoard& aBoard)
{
    auto* list = dynamic_cast<RozEdarur::tcMultipleROISensor*>(&aBoard);
    if (list == nullptr)
    {
        throw std::runtime_error("the board keeps no region list");
    }
    return *list;
}

tsResult expect(tcBoardSession& aSession, std::istream& aArguments)
{
    std::string expected = rest(aArguments);
    if (aSession.lastResult() != expected)
    {
        throw std::runtime_error("expected \"" + expected + "\", got \"" + aSession.lastResult() + "\"");
    }
    return resultOf({expected});
}

tsResult help(tcBoardSession& /*session*/, std::istream& /*arguments*/)
{
    tsResult result;
    for (const tsCommand& command : commandTable())
    {
        result.lines.push_back({synopsis(command) + ": " + command.summary});
    }
    return result;
}

tsResult getCustomHandlers(tcBoardSession& aSession, std::istream& /*arguments*/)
{
    tcValues names;
    for (const auto& entry : aSession.buildHandlers())
    {
        names.emplace_back(entry.first);
    }
    return resultOf(std::move(names));
}

tsResult command(tcBoardSession& aSession, std::istream& aArguments)
{
    std::string name = camsim::name(aArguments, "command name");
    std::string commandArguments = rest(aArguments);
    return resultOf({aSession.command(name, commandArguments)});
}

tsResult write(tcBoardSession& /*session*/, std::istream& aArguments)
{
    std::uint32_t address = word(aArguments, "address");
    std::uint32_t value = word(aArguments, "value");
    return resultOf(
        {tsHexWord{address}, std::string(registerFile().update_word(address, value) ? "handled" : "unhandled")});
}

tsResult read(tcBoardSession& /*session*/, std::istream& aArguments)
{
    std::uint32_t address = word(aArguments, "address");
    return resultOf({tsHexWord{address}, static_cast<long long>(registerFile().read_word(address))});
}

tsResult notify(tcBoardSession& /*session*/, std::istream& aArguments)
{
    RozEdarur::tsUpdate notification;
    notification.kind = integer(aArguments, "kind");
    notification.address = word(aArguments, "address");
    notification.value = word(aArguments, "value");
    const bool handled = registerFile().notifyObservers(notification);
    return resultOf({tsHexWord{notification.address}, std::string(handled ? "handled" : "unhandled")});
}

tsResult edge(tcBoardSession& aSession, std::istream& aArguments)
{
    RozEdarur::tcGpioEdgeSource* edges = aSession.edges();
    if (edges == nullptr)
    {
        throw std::runtime_error("the board has no trigger input");
    }
    long long level = integer(aArguments, "level") != 0 ? 1 : 0;
    unsigned long delivered = edges->deliveredCount();
    if (!aSession.emulator().driveTrigger(static_cast<int>(level)))
    {
        return resultOf({level, std::string("no event")});
    }
    edges->waitUntilDelivered(delivered + 1);  // the Handler's output comes before the result line
    return resultOf({level, std::string("delivered")});
}

tsResult grab(tcBoardSession& aSession, std::istream& aArguments)
{
    if (!aSession.board().isCapturing())
    {
        throw std::runtime_error("the board is not capturing: no frame comes (start it first)");
    }
    return aSession.emulator().grab(aArguments);
}

tsResult getCameraInfo(tcBoardSession& aSession, std::istream& /*arguments*/)
{
    RozEdarur::tsCameraInfo info{};
    const long long answer = aSession.board().GetCameraInfo(&info);
    return resultOf({answer, tsQuoted{fixedText(info.modelName, sizeof info.modelName)},
                     tsQuoted{fixedText(info.makerName, sizeof info.makerName)}, info.sensorRegion,
                     static_cast<long long>(info.colorFilter), static_cast<long long>(info.effectiveWidth),
                     static_cast<long long>(info.effectiveHeight)});
}

tsResult getClockSetting(tcBoardSession& aSession, std::istream& /*arguments*/)
{
    int setting = 0;
    const long long answer = aSession.board().getClockSetting(setting);
    return resultOf({answer, static_cast<long long>(setting)});
}

tsResult getSkipFrames(tcBoardSession& aSession, std::istream& /*arguments*/)
{
    bool skip = false;
    const bool answer = aSession.board().GetSkipFrames(skip);
    return resultOf({answer, skip});
}

tsResult peek(tcBoardSession& aSession, std::istream& aArguments)
{
    int reg = integer(aArguments, "register");
    int value = 0;
    const long long answer = aSession.board().peek(reg, &value);
    return resultOf({answer, static_cast<long long>(value)});
}

tsResult poke(tcBoardSession& aSession, std::istream& aArguments)
{
    int reg = integer(aArguments, "register");
    return code(aSession.board().poke(reg, integer(aArguments, "value")));
}

tsResult setMirroring(tcBoardSession& aSession, std::istream& aArguments)
{
    bool horizontal = integer(aArguments, "horizontal") != 0;
    return code(aSession.board().setMirroring(horizontal, integer(aArguments, "vertical") != 0));
}

tsResult getMirroring(tcBoardSession& aSession, std::istream& aArguments)
{
    bool mirrored = true;
    const long long answer = aSession.board().getMirroring(integer(aArguments, "vertical") != 0, &mirrored);
    return resultOf({answer, mirrored});
}

tsResult setNumberOfROI(tcBoardSession& aSession, std::istream& aArguments)
{
    RozEdarur::tcMultipleROISensor& list = regionList(aSession.board());
    list.setNumberOfROI(integer(aArguments, "count"));
    return code(list.getNumberOfROI());
}

tsResult setMultipleROI(tcBoardSession& aSession, std::istream& aArguments)
{
    RozEdarur::tcMultipleROISensor& list = regionList(aSession.board());
    int index = integer(aArguments, "index");
    if (index < 0 || index >= list.getNumberOfROI())
    {
        throw std::runtime_error("no region " + std::to_string(index));
    }
    list.setMultipleROI(index, region(aArguments));
    return code(index);
}

tsResult programMultipleROI(tcBoardSession& aSession, std::istream& /*arguments*/)
{
    return code(regionList(aSession.board()).programMultipleROI());
}

// One name for the timing the sensor holds (no words) and the timing core's program (a subcommand).
tsResult timing(tcBoardSession& aSession, std::istream& aArguments)
{
    return (aArguments >> std::ws).eof() ? timingSummary(aSession, aArguments) : timingProgram(aSession, aArguments);
}

// A board operation without arguments that answers one value.
template <typename T, T (tcSensorBoard::*Operation)()>
tsResult answer(tcBoardSession& aSession, std::istream& /*arguments*/)
{
    T result = (aSession.board().*Operation)();
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, ROI>)
    {
        return resultOf({result});
    }
    else
    {
        return code(result);
    }
}

// A board operation that takes one integer argument, named what, converted to its parameter type, and answers a
// code.
template <typename P, int (tcSensorBoard::*Operation)(P), const char* What>
tsResult setting(tcBoardSession& aSession, std::istream& aArguments)
{
    return code((aSession.board().*Operation)(static_cast<P>(integer(aArguments, What))));
}

template <tsResult (tcEmulatorFace::*Command)(std::istream&)>
tsResult onEmulator(tcBoardSession& aSession, std::istream& aArguments)
{
    return (aSession.emulator().*Command)(aArguments);
}

tsResult sensorType(tcBoardSession& aSession, std::istream& /*arguments*/) { return code(aSession.sensorType()); }

tsResult getTemperature(tcBoardSession& aSession, std::istream& aArguments)
{
    return resultOf({aSession.board().getTemperature(integer(aArguments, "sensor"))});
}

tsResult setColor(tcBoardSession& aSession, std::istream& aArguments)
{
    return code(aSession.board().setColor(integer(aArguments, "color") != 0));
}

tsResult power(tcBoardSession& aSession, std::istream& aArguments)
{
    return code(aSession.board().power(integer(aArguments, "on") != 0));
}

constexpr char kSetting[] = "setting";
constexpr char kExposure[] = "exposure";
constexpr char kInterval[] = "interval";
constexpr char kFactor[] = "factor";
constexpr char kMode[] = "mode";
constexpr char kPattern[] = "pattern";
constexpr char kSlot[] = "slot";

tsResult setROI(tcBoardSession& aSession, std::istream& aArguments)
{
    return code(aSession.board().setROI(region(aArguments)));
}

}  // namespace

const std::vector<tsCommand>& commandTable()
{
    using B = tcSensorBoard;
    using F = tcEmulatorFace;
    static const std::vector<tsCommand> table{
        // The script's own check.
        {"expect", "TEXT", "checks that the previous result (after the command's name) is exactly TEXT", false, expect},
        {"help", "", "lists the commands, one line each", false, help},
        // The plug-in's board operations.
        {"sensorType", "", "the plug-in's sensor type", false, sensorType},
        {"initialize", "", "brings the board up: the code", false, answer<int, &B::initialize>},
        {"resetFpga", "", "resets the FPGA cores: true or false", false, answer<bool, &B::resetFpga>},
        {"fpgaVersion", "", "the first word of the board's FPGA range, or -1", false, answer<int, &B::fpgaVersion>},
        {"GetCameraInfo", "", "code, \"model\", \"maker\", sensor region, colour filter, effective width and height",
         false, getCameraInfo},
        {"setClockSetting", "N", "the code", false, setting<int, &B::setClockSetting, kSetting>},
        {"getClockSetting", "", "code and setting", false, getClockSetting},
        {"setExposure", "US", "the code", false, setting<int, &B::setExposure, kExposure>},
        {"getExposure", "", "the exposure in microseconds", false, answer<int, &B::getExposure>},
        {"getMinFrameIntervalMicroS", "", "the shortest frame interval in microseconds", false,
         answer<int, &B::getMinFrameIntervalMicroS>},
        {"setFrameInterval", "US", "the code", false, setting<int, &B::setFrameInterval, kInterval>},
        {"getFrameInterval", "", "the frame interval in microseconds", false, answer<int, &B::getFrameInterval>},
        {"setROI", "Y X W H", "the code", false, setROI},
        {"getROI", "", "the region: y x width height", false, answer<ROI, &B::getROI>},
        {"getImageROI", "", "the image's region: y x width height", false, answer<ROI, &B::getImageROI>},
        {"setVerticalBin", "N", "the code", false, setting<int, &B::setVerticalBin, kFactor>},
        {"getVerticalBin", "", "the vertical binning factor", false, answer<int, &B::getVerticalBin>},
        {"setHorizontalBin", "N", "the code", false, setting<int, &B::setHorizontalBin, kFactor>},
        {"getHorizontalBin", "", "the horizontal binning factor", false, answer<int, &B::getHorizontalBin>},
        {"setShutterMode", "N", "the code", false, setting<RozEdarur::teShutterMode, &B::setShutterMode, kMode>},
        {"getShutterMode", "", "the shutter mode", false, answer<RozEdarur::teShutterMode, &B::getShutterMode>},
        {"setBPP", "N", "the code", false, setting<RozEdarur::teBPPMode, &B::setBPP, kMode>},
        {"setColor", "0/1", "the code", false, setColor},
        {"setTestPattern", "N", "the code", false, setting<RozEdarur::teTestPattern, &B::setTestPattern, kPattern>},
        {"getTestPattern", "", "the test pattern", false, answer<RozEdarur::teTestPattern, &B::getTestPattern>},
        {"setTrigger", "N", "the code", false, setting<RozEdarur::teTriggerMode, &B::setTrigger, kMode>},
        {"getTrigger", "", "the trigger mode", false, answer<RozEdarur::teTriggerMode, &B::getTrigger>},
        {"GetSkipFrames", "", "the answer and the flag", false, getSkipFrames},
        {"peek", "REG", "code and value of a sensor register", false, peek},
        {"poke", "REG VALUE", "writes a sensor register: the code", false, poke},
        {"validate", "", "the code", false, answer<int, &B::validate>},
        {"isCapturing", "", "true or false", false, answer<bool, &B::isCapturing>},
        {"start", "", "starts capturing: the code", false, answer<int, &B::start>},
        {"stop", "", "stops capturing: the code", false, answer<int, &B::stop>},
        {"getTemperature", "N", "the text of temperature N", false, getTemperature},
        {"getVersion", "", "the version text", false, answer<std::string, &B::getVersion>},
        {"save", "N", "saves the settings to slot N: the code", false, setting<int, &B::save, kSlot>},
        {"recall", "N", "recalls the settings of slot N: the code", false, setting<int, &B::recall, kSlot>},
        {"power", "0/1", "the code", false, power},
        {"setMirroring", "H V", "the code", false, setMirroring},
        {"getMirroring", "V", "code and flag", false, getMirroring},
        {"setNumberOfROI", "N", "the new count of the region list, held to 0..4096", false, setNumberOfROI},
        {"setMultipleROI", "I Y X W H", "sets entry I of the region list: I", false, setMultipleROI},
        {"programMultipleROI", "", "the code", false, programMultipleROI},
        // Without words the sensor's timing; with one, seqforge's commands on the emulated board's timing core.
        {"timing", "[load FILE [DESC]|verify FILE [DESC]|dump]",
         "the timing at a glance: interval, exposure, readout and line time (us), exposure start line, frame state, "
         "readout rows (from the sensor's registers); load, verify or dump: seqforge's on the emulated timing core, "
         "printing what seqforge prints: the subcommand and seqforge's status",
         false, timing, true},
        // The framework's commands: text-command handlers, the register file, the trigger input.
        {"getCustomHandlers", "", "builds the handler chain (once): its command names", false, getCustomHandlers},
        {"command", "NAME [ARGS...]", "the handler chain's reply to the text command", false, command},
        {"write", "ADDR VALUE", "writes a register-file word: 0x<addr> handled or unhandled", false, write},
        {"read", "ADDR", "a register-file word: 0x<addr> <value>", false, read},
        {"notify", "KIND ADDR VALUE", "an observer notification of another kind: 0x<addr> handled or unhandled", false,
         notify},
        {"edge", "LEVEL", "drives the trigger input: LEVEL delivered, or LEVEL no event", true, edge},
        // What the emulated board saw, and its rails, faults, wiring, time and timeline.
        {"spi", "REG", "the sensor register as received over SPI: 0x<reg> <value> or 0x<reg> unwritten", true,
         onEmulator<&F::spi>},
        {"spiframes", "", "SPI transfers to the sensor and how many were no register write", true,
         onEmulator<&F::spiFrames>},
        {"fpga", "ADDR [VALUE]", "an FPGA register by physical address (written first with VALUE): 0x<addr> 0x<value>",
         true, onEmulator<&F::fpga>},
        {"gpio", "NAME", "a GPIO line's level: NAME LEVEL", true, onEmulator<&F::gpio>},
        {"pwm", "", "the frame-pacing PWM core: period, duty, running, period ends", true, onEmulator<&F::pwm>},
        {"rail", "CHANNEL VOLTS", "sets the voltage at a converter input (0 to 7): CHANNEL VOLTS", true,
         onEmulator<&F::rail>},
        {"fault", "pll|dpa|align US|never, or lanes MASK", "delays or stops a stage of the link: STAGE US", true,
         onEmulator<&F::fault>},
        {"wiring", "MASK", "the lane inversions of the board's wiring: 0x<mask>", true, onEmulator<&F::wiring>},
        {"fail", "CALL PATH ERRNO", "the next CALL on PATH fails with ERRNO", true, onEmulator<&F::fail>},
        {"time", "", "the virtual time in microseconds", true, onEmulator<&F::time>},
        {"advance", "US", "moves virtual time on: the new time", true, onEmulator<&F::advance>},
        {"violations", "[N]", "lists the violations: their count; with N asserts and declares them", true,
         onEmulator<&F::violations>},
        {"history", "SIGNAL", "every change of a signal: SIGNAL time:value ...", true, onEmulator<&F::history>},
        {"held", "SIGNAL=VALUE US", "asserts every stretch at VALUE lasted at least US: the shortest", true,
         onEmulator<&F::held>},
        {"before", "FIRST SECOND", "asserts the first change FIRST came before SECOND: their times", true,
         onEmulator<&F::before>},
        {"trace", "FILE [bits]",
         "writes the timeline to FILE as a value change dump, with bits as 1-bit signals only (PulseView): FILE [bits]",
         true, onEmulator<&F::trace>, true},
        // The frames the emulated board makes.
        {"grab", "FILE [N] [scale N]",
         "while capturing, runs virtual time on until the next frame is read out and writes it to FILE (.png, .tif, "
         ".fits, .raw; N frames as FILE-1...; scale N: N times smaller): each file and its frame's number",
         true, grab, true},
        {"frame", "",
         "the last frame as the models made it: seq, start, end, y, x, width, height, binning, exposure, gain, bias, "
         "biason, source, depth, mode, buffers, bytes (each name, then its value), then min, mean and max",
         true, onEmulator<&F::frame>},
        {"scene", "FILE|chart",
         "what the sensor looks at: a grayscale PNG file stretched over the array, or the built-in chart: FILE or chart",
         true, onEmulator<&F::scene>, true},
        {"light", "LEVEL [NOISE [SEED]]",
         "the light on the scene (codes per ms at unity gain on white, 2 at first) and the noise's standard deviation "
         "in codes (0, none, at first) with its seed: LEVEL NOISE SEED",
         true, onEmulator<&F::light>},
        // What the board's kernel and device tree do.
        {"claim", "ADDR", "a kernel driver has claimed I2C address ADDR on /dev/i2c-1 (EBUSY): 0x<addr>", true,
         onEmulator<&F::claim>},
        {"spimode", "[MODE]", "the sensor's spidev mode as another program left it (0 to 3): the mode", true,
         onEmulator<&F::spiMode>},
        {"uio", "N|none", "the PWM's interrupt as the only UIO device, /dev/uioN, or none: /dev/uioN or none", true,
         onEmulator<&F::uio>},
        {"sysram", "ADDR BYTES", "the kernel owns the range as system RAM (/dev/mem refuses it): 0x<addr> BYTES", true,
         onEmulator<&F::systemRam>},
        {"bridge", "on|off", "the bridge to the FPGA; off, the next FPGA register access is a bus error: on or off",
         true, onEmulator<&F::bridge>, true},
    };
    return table;
}

const tsCommand* findCommand(const std::string& aName)
{
    static const std::map<std::string, const tsCommand*> index = []
    {
        std::map<std::string, const tsCommand*> rows;
        for (const tsCommand& command : commandTable())
        {
            rows.emplace(command.name, &command);
        }
        return rows;
    }();
    const auto found = index.find(aName);
    return found == index.end() ? nullptr : found->second;
}

std::string synopsis(const tsCommand& aCommand)
{
    return *aCommand.arguments == '\0' ? std::string(aCommand.name)
                                       : std::string(aCommand.name) + " " + aCommand.arguments;
}

}  // namespace camsim
