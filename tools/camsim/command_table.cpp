// The board's script commands: the plug-in's operations, the framework's commands and the emulated board's, one row
// each.
#include "camsim/command_table.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <type_traits>
#include <utility>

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

// Reads four integer words in the order y, x, width, height, matching the ROI constructor. Each
// word comes from its own statement, so the order is fixed.
ROI region(tcArguments& aArguments)
{
    int y = integer(aArguments, "y");
    int x = integer(aArguments, "x");
    int width = integer(aArguments, "width");
    int height = integer(aArguments, "height");
    return ROI(y, x, width, height);
}

// The same register-file instance that buildHandlers registers the chain's handlers on, so write,
// read and notify reach those handlers.
RozEdarur::tcRegisterFile& registerFile() { return *RozEdarur::tcRegisterFile::getInstance(nullptr, true); }

// A fixed-size character field may lack a terminating null. strnlen stops at aSize, so a field
// filled to its last byte still gives all of its characters and no more.
std::string fixedText(const char* aCharacters, std::size_t aSize) { return {aCharacters, strnlen(aCharacters, aSize)}; }

RozEdarur::tcMultipleROISensor& regionList(tcSensorBoard& aBoard)
{
    // Only boards that are also a tcMultipleROISensor keep a region list; for any other board the
    // region commands throw.
    auto* list = dynamic_cast<RozEdarur::tcMultipleROISensor*>(&aBoard);
    if (list == nullptr)
    {
        throw std::runtime_error("the board keeps no region list");
    }
    return *list;
}

tsResult expect(tcBoardSession& aSession, tcArguments& aArguments)
{
    // Every remaining word is compared with the text the script stored through setLastResult. On a
    // match the expected text becomes the result.
    std::string expected = rest(aArguments);
    if (aSession.lastResult() != expected)
    {
        throw std::runtime_error("expected \"" + expected + "\", got \"" + aSession.lastResult() + "\"");
    }
    return resultOf({expected});
}

tsResult help(tcBoardSession& /*session*/, tcArguments& /*arguments*/)
{
    // No values: every row's synopsis and summary is a line shown before the result line, in table
    // order.
    tsResult result;
    for (const tsCommand& command : commandTable())
    {
        result.lines.push_back({synopsis(command) + ": " + command.summary});
    }
    return result;
}

tsResult getCustomHandlers(tcBoardSession& aSession, tcArguments& /*arguments*/)
{
    tcValues names;
    // The names come in the map's order, sorted by name. A second getCustomHandlers throws from
    // buildHandlers.
    for (const auto& entry : aSession.buildHandlers())
    {
        names.emplace_back(entry.first);
    }
    return resultOf(std::move(names));
}

tsResult command(tcBoardSession& aSession, tcArguments& aArguments)
{
    // The first word names the handler command and every later word goes to it as one argument
    // text.
    std::string name = camsim::name(aArguments, "command name");
    std::string commandArguments = rest(aArguments);
    return resultOf({aSession.command(name, commandArguments)});
}

tsResult write(tcBoardSession& /*session*/, tcArguments& aArguments)
{
    std::uint32_t address = word(aArguments, "address");
    std::uint32_t value = word(aArguments, "value");
    // The address is shown in hexadecimal, followed by whether update_word reported that a handler
    // took the write.
    return resultOf(
        {tsHexWord{address}, std::string(registerFile().update_word(address, value) ? "handled" : "unhandled")});
}

tsResult read(tcBoardSession& /*session*/, tcArguments& aArguments)
{
    std::uint32_t address = word(aArguments, "address");
    // The value read is shown as a decimal integer, not in hexadecimal like the address.
    return resultOf({tsHexWord{address}, static_cast<long long>(registerFile().read_word(address))});
}

tsResult notify(tcBoardSession& /*session*/, tcArguments& aArguments)
{
    // Unlike write, the caller chooses the notification's kind; the kind, address and value words
    // are read in that order.
    RozEdarur::tsUpdate notification;
    notification.kind = integer(aArguments, "kind");
    notification.address = word(aArguments, "address");
    notification.value = word(aArguments, "value");
    const bool handled = registerFile().notifyObservers(notification);
    return resultOf({tsHexWord{notification.address}, std::string(handled ? "handled" : "unhandled")});
}

tsResult edge(tcBoardSession& aSession, tcArguments& aArguments)
{
    RozEdarur::tcGpioEdgeSource* edges = aSession.edges();
    if (edges == nullptr)
    {
        throw std::runtime_error("the board has no trigger input");
    }
    // Any level other than 0 counts as 1, so the result always shows 0 or 1.
    long long level = integer(aArguments, "level") != 0 ? 1 : 0;
    // The count is read before the trigger is driven, so the wait below is for exactly the next
    // delivery. Example: 4 delivered before, so wait for 5.
    unsigned long delivered = edges->deliveredCount();
    if (!aSession.emulator().driveTrigger(static_cast<int>(level)))
    {
        // When driving the trigger makes no event, there is nothing to wait for and the answer is
        // "no event".
        return resultOf({level, std::string("no event")});
    }
    edges->waitUntilDelivered(delivered + 1);  // the Handler's output comes before the result line
    return resultOf({level, std::string("delivered")});
}

tsResult grab(tcBoardSession& aSession, tcArguments& aArguments)
{
    // Checked on the board first, because a grab without capturing would wait for a frame that
    // never comes.
    if (!aSession.board().isCapturing())
    {
        throw std::runtime_error("the board is not capturing: no frame comes (start it first)");
    }
    return aSession.emulator().grab(aArguments);
}

tsResult getCameraInfo(tcBoardSession& aSession, tcArguments& /*arguments*/)
{
    // The structure is zero-initialised, so fields the board leaves alone show as zeros and empty
    // texts.
    RozEdarur::tsCameraInfo info{};
    const long long answer = aSession.board().GetCameraInfo(&info);
    // The board's answer comes first, then model, maker, sensor region, colour filter and
    // effective size.
    return resultOf({answer, tsQuoted{fixedText(info.modelName, sizeof info.modelName)},
                     tsQuoted{fixedText(info.makerName, sizeof info.makerName)}, info.sensorRegion,
                     static_cast<long long>(info.colorFilter), static_cast<long long>(info.effectiveWidth),
                     static_cast<long long>(info.effectiveHeight)});
}

tsResult getClockSetting(tcBoardSession& aSession, tcArguments& /*arguments*/)
{
    // The setting stays 0 if the board does not set it; the code and the setting are shown
    // together.
    int setting = 0;
    const long long answer = aSession.board().getClockSetting(setting);
    return resultOf({answer, static_cast<long long>(setting)});
}

tsResult getSkipFrames(tcBoardSession& aSession, tcArguments& /*arguments*/)
{
    bool skip = false;
    const bool answer = aSession.board().GetSkipFrames(skip);
    return resultOf({answer, skip});
}

tsResult peek(tcBoardSession& aSession, tcArguments& aArguments)
{
    int reg = integer(aArguments, "register");
    int value = 0;
    // The value starts at 0 and is shown whatever code peek answers.
    const long long answer = aSession.board().peek(reg, &value);
    return resultOf({answer, static_cast<long long>(value)});
}

tsResult poke(tcBoardSession& aSession, tcArguments& aArguments)
{
    // The register is read in its own statement so that it is always taken before the value; the
    // order of function arguments is unspecified.
    int reg = integer(aArguments, "register");
    return code(aSession.board().poke(reg, integer(aArguments, "value")));
}

tsResult setMirroring(tcBoardSession& aSession, tcArguments& aArguments)
{
    // Read in its own statement for the same reason, so the words stay horizontal, then vertical.
    bool horizontal = integer(aArguments, "horizontal") != 0;
    return code(aSession.board().setMirroring(horizontal, integer(aArguments, "vertical") != 0));
}

tsResult getMirroring(tcBoardSession& aSession, tcArguments& aArguments)
{
    // The flag starts at true, so a board that leaves it alone shows true.
    bool mirrored = true;
    const long long answer = aSession.board().getMirroring(integer(aArguments, "vertical") != 0, &mirrored);
    return resultOf({answer, mirrored});
}

tsResult setNumberOfROI(tcBoardSession& aSession, tcArguments& aArguments)
{
    RozEdarur::tcMultipleROISensor& list = regionList(aSession.board());
    // The answer is the count the list kept afterwards, which can differ from the word asked for.
    list.setNumberOfROI(integer(aArguments, "count"));
    return code(list.getNumberOfROI());
}

tsResult setMultipleROI(tcBoardSession& aSession, tcArguments& aArguments)
{
    RozEdarur::tcMultipleROISensor& list = regionList(aSession.board());
    int index = integer(aArguments, "index");
    // The index is checked against the list's current count, so setNumberOfROI must come first.
    // The index is read before the region, giving the order I Y X W H.
    if (index < 0 || index >= list.getNumberOfROI())
    {
        throw std::runtime_error("no region " + std::to_string(index));
    }
    list.setMultipleROI(index, region(aArguments));
    return code(index);
}

tsResult programMultipleROI(tcBoardSession& aSession, tcArguments& /*arguments*/)
{
    return code(regionList(aSession.board()).programMultipleROI());
}

// One name for the timing the sensor holds (no words) and the timing core's program (a subcommand).
tsResult timing(tcBoardSession& aSession, tcArguments& aArguments)
{
    // With no words left this shows the sensor's timing; any word makes it a subcommand for the
    // timing core.
    return aArguments.empty() ? timingSummary(aSession, aArguments) : timingProgram(aSession, aArguments);
}

// A board operation without arguments that answers one value.
template <typename T, T (tcSensorBoard::*Operation)()>
tsResult answer(tcBoardSession& aSession, tcArguments& /*arguments*/)
{
    T result = (aSession.board().*Operation)();
    // Flags, texts and regions keep their own value types; anything else, such as int or the mode
    // enumerations, is shown as an integer code.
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
tsResult setting(tcBoardSession& aSession, tcArguments& aArguments)
{
    // The integer word is cast to the operation's parameter type, for example a shutter mode. What
    // names the word in error messages.
    return code((aSession.board().*Operation)(static_cast<P>(integer(aArguments, What))));
}

template <tsResult (tcEmulatorFace::*Command)(tcArguments&)>
tsResult onEmulator(tcBoardSession& aSession, tcArguments& aArguments)
{
    // The emulator's member gets the remaining words unread and reads and checks them itself.
    return (aSession.emulator().*Command)(aArguments);
}

tsResult sensorType(tcBoardSession& aSession, tcArguments& /*arguments*/) { return code(aSession.sensorType()); }

tsResult getTemperature(tcBoardSession& aSession, tcArguments& aArguments)
{
    return resultOf({aSession.board().getTemperature(integer(aArguments, "sensor"))});
}

tsResult setColor(tcBoardSession& aSession, tcArguments& aArguments)
{
    // Any nonzero word turns colour on.
    return code(aSession.board().setColor(integer(aArguments, "color") != 0));
}

tsResult power(tcBoardSession& aSession, tcArguments& aArguments)
{
    // Any nonzero word means on.
    return code(aSession.board().power(integer(aArguments, "on") != 0));
}

// The Python method of a row: what it answers from the command's values, its arguments in order, and what its
// docstring says after the row's help line.
tsPythonFace method(const char* aName, tsAnswer aAnswer, std::vector<tsParameter> aParameters = {},
                    const char* aNote = nullptr)
{
    // The braces fill the fields in the order name, parameters, answer, note.
    return {aName, std::move(aParameters), aAnswer, aNote};
}

// The answers most methods give: nothing, the first value, the second (after the register or channel the command
// names), every value, the values as a list, the region.
const tsAnswer kNothing{};
// Index 0 is the first value of the result. kSecond takes index 1, skipping the register, address
// or channel the result repeats first.
const tsAnswer kFirst{teAnswer::eeValue, 0};
const tsAnswer kSecond{teAnswer::eeValue, 1};
const tsAnswer kAll{teAnswer::eeTuple};
const tsAnswer kList{teAnswer::eeList};
const tsAnswer kRegion{teAnswer::eeRegion, 0};

// Named arrays rather than literals, because the setting template takes the argument's name as a
// const char* template argument, and a string literal cannot be one.
constexpr char kSetting[] = "setting";
constexpr char kExposure[] = "exposure";
constexpr char kInterval[] = "interval";
constexpr char kFactor[] = "factor";
constexpr char kMode[] = "mode";
constexpr char kPattern[] = "pattern";
constexpr char kSlot[] = "slot";

tsResult setROI(tcBoardSession& aSession, tcArguments& aArguments)
{
    return code(aSession.board().setROI(region(aArguments)));
}

}  // namespace

const std::vector<tsCommand>& commandTable()
{
    using B = tcSensorBoard;
    using F = tcEmulatorFace;
    using P = teParameter;
    // Built once, on first use, and never changed afterwards, so the addresses of its rows stay
    // valid for findCommand's index. A row gives name, argument synopsis, summary, emulator-only
    // flag, handler, and the Python method when it has one.
    static const std::vector<tsCommand> table{
        // The script's own check.
        {"expect", "TEXT", "checks that the previous result (after the command's name) is exactly TEXT", false, expect},
        {"help", "", "lists the commands, one line each", false, help},
        // The plug-in's board operations.
        {"sensorType", "", "the plug-in's sensor type", false, sensorType, method("sensor_type", kFirst)},
        {"initialize", "", "brings the board up: the code", false, answer<int, &B::initialize>,
         method("initialize", kFirst)},
        {"resetFpga", "", "resets the FPGA cores: true or false", false, answer<bool, &B::resetFpga>,
         method("reset_fpga", kFirst)},
        {"fpgaVersion", "", "the first word of the board's FPGA range, or -1", false, answer<int, &B::fpgaVersion>,
         method("fpga_version", kFirst)},
        {"GetCameraInfo", "", "code, \"model\", \"maker\", sensor region, colour filter, effective width and height",
         false, getCameraInfo},
        {"setClockSetting", "N", "the code", false, setting<int, &B::setClockSetting, kSetting>,
         method("set_clock_setting", kFirst, {{"setting", P::eeInteger}})},
        {"getClockSetting", "", "code and setting", false, getClockSetting,
         method("clock_setting", kAll, {}, "(code, setting)")},
        {"setExposure", "US", "the code", false, setting<int, &B::setExposure, kExposure>,
         method("set_exposure", kFirst, {{"microseconds", P::eeInteger}})},
        {"getExposure", "", "the exposure in microseconds", false, answer<int, &B::getExposure>,
         method("exposure", kFirst)},
        {"getMinFrameIntervalMicroS", "", "the shortest frame interval in microseconds", false,
         answer<int, &B::getMinFrameIntervalMicroS>, method("min_frame_interval", kFirst)},
        {"setFrameInterval", "US", "the code", false, setting<int, &B::setFrameInterval, kInterval>,
         method("set_frame_interval", kFirst, {{"microseconds", P::eeInteger}})},
        {"getFrameInterval", "", "the frame interval in microseconds", false, answer<int, &B::getFrameInterval>,
         method("frame_interval", kFirst)},
        {"setROI", "Y X W H", "the code", false, setROI},
        {"getROI", "", "the region: y x width height", false, answer<ROI, &B::getROI>, method("roi", kRegion)},
        {"getImageROI", "", "the image's region: y x width height", false, answer<ROI, &B::getImageROI>,
         method("image_roi", kRegion)},
        {"setVerticalBin", "N", "the code", false, setting<int, &B::setVerticalBin, kFactor>,
         method("set_vertical_bin", kFirst, {{"factor", P::eeInteger}})},
        {"getVerticalBin", "", "the vertical binning factor", false, answer<int, &B::getVerticalBin>,
         method("vertical_bin", kFirst)},
        {"setHorizontalBin", "N", "the code", false, setting<int, &B::setHorizontalBin, kFactor>,
         method("set_horizontal_bin", kFirst, {{"factor", P::eeInteger}})},
        {"getHorizontalBin", "", "the horizontal binning factor", false, answer<int, &B::getHorizontalBin>,
         method("horizontal_bin", kFirst)},
        {"setShutterMode", "N", "the code", false, setting<RozEdarur::teShutterMode, &B::setShutterMode, kMode>,
         method("set_shutter_mode", kFirst, {{"mode", P::eeInteger}})},
        {"getShutterMode", "", "the shutter mode", false, answer<RozEdarur::teShutterMode, &B::getShutterMode>,
         method("shutter_mode", kFirst)},
        {"setBPP", "N", "the code", false, setting<RozEdarur::teBPPMode, &B::setBPP, kMode>,
         method("set_bpp", kFirst, {{"mode", P::eeInteger}})},
        {"setColor", "0/1", "the code", false, setColor, method("set_color", kFirst, {{"color", P::eeFlag}})},
        {"setTestPattern", "N", "the code", false, setting<RozEdarur::teTestPattern, &B::setTestPattern, kPattern>,
         method("set_test_pattern", kFirst, {{"pattern", P::eeInteger}})},
        {"getTestPattern", "", "the test pattern", false, answer<RozEdarur::teTestPattern, &B::getTestPattern>,
         method("test_pattern", kFirst)},
        {"setTrigger", "N", "the code", false, setting<RozEdarur::teTriggerMode, &B::setTrigger, kMode>,
         method("set_trigger", kFirst, {{"mode", P::eeInteger}})},
        {"getTrigger", "", "the trigger mode", false, answer<RozEdarur::teTriggerMode, &B::getTrigger>,
         method("trigger", kFirst)},
        {"GetSkipFrames", "", "the answer and the flag", false, getSkipFrames,
         method("skip_frames", kAll, {}, "(answer, skip)")},
        {"peek", "REG", "code and value of a sensor register", false, peek,
         method("peek", kAll, {{"register", P::eeInteger}}, "(code, value) of a sensor register")},
        {"poke", "REG VALUE", "writes a sensor register: the code", false, poke,
         method("poke", kFirst, {{"register", P::eeInteger}, {"value", P::eeInteger}})},
        {"validate", "", "the code", false, answer<int, &B::validate>, method("validate", kFirst)},
        {"isCapturing", "", "true or false", false, answer<bool, &B::isCapturing>, method("is_capturing", kFirst)},
        {"start", "", "starts capturing: the code", false, answer<int, &B::start>, method("start", kFirst)},
        {"stop", "", "stops capturing: the code", false, answer<int, &B::stop>, method("stop", kFirst)},
        {"getTemperature", "N", "the text of temperature N", false, getTemperature,
         method("temperature", kFirst, {{"sensor", P::eeInteger}})},
        {"getVersion", "", "the version text", false, answer<std::string, &B::getVersion>, method("version", kFirst)},
        {"save", "N", "saves the settings to slot N: the code", false, setting<int, &B::save, kSlot>,
         method("save", kFirst, {{"slot", P::eeInteger}})},
        {"recall", "N", "recalls the settings of slot N: the code", false, setting<int, &B::recall, kSlot>,
         method("recall", kFirst, {{"slot", P::eeInteger}})},
        {"power", "0/1", "the code", false, power, method("power", kFirst, {{"on", P::eeFlag}})},
        {"setMirroring", "H V", "the code", false, setMirroring,
         method("set_mirroring", kFirst, {{"horizontal", P::eeFlag}, {"vertical", P::eeFlag}})},
        {"getMirroring", "V", "code and flag", false, getMirroring,
         method("mirroring", kAll, {{"vertical", P::eeFlag}}, "(code, mirrored)")},
        {"setNumberOfROI", "N", "the new count of the region list, held to 0..4096", false, setNumberOfROI,
         method("set_number_of_roi", kFirst, {{"count", P::eeInteger}})},
        {"setMultipleROI", "I Y X W H", "sets entry I of the region list: I", false, setMultipleROI},
        {"programMultipleROI", "", "the code", false, programMultipleROI, method("program_multiple_roi", kFirst)},
        // Without words the sensor's timing; with one, seqforge's commands on the emulated board's timing core.
        {"timing",
         "[load FILE [DESC]|verify FILE [DESC]|dump]",
         "the timing at a glance: interval, exposure, readout and line time (us), exposure start line, frame state, "
         "readout rows (from the sensor's registers); load, verify or dump: seqforge's on the emulated timing core, "
         "printing what seqforge prints: the subcommand and seqforge's status",
         false,
         timing,
         {},
         true},
        // The framework's commands: text-command handlers, the register file, the trigger input.
        {"getCustomHandlers", "", "builds the handler chain (once): its command names", false, getCustomHandlers,
         method("custom_handlers", kList, {},
                "Builds the board's handler chain (once): the names of its text commands.")},
        {"command", "NAME [ARGS...]", "the handler chain's reply to the text command", false, command},
        {"write", "ADDR VALUE", "writes a register-file word: 0x<addr> handled or unhandled", false, write,
         method("write", {teAnswer::eeIs, 1, "handled"}, {{"address", P::eeInteger}, {"value", P::eeInteger}},
                "Writes a register-file word: True when a handler took it.")},
        {"read", "ADDR", "a register-file word: 0x<addr> <value>", false, read,
         method("read", kSecond, {{"address", P::eeInteger}})},
        {"notify", "KIND ADDR VALUE", "an observer notification of another kind: 0x<addr> handled or unhandled", false,
         notify,
         method("notify", {teAnswer::eeIs, 1, "handled"},
                {{"kind", P::eeInteger}, {"address", P::eeInteger}, {"value", P::eeInteger}})},
        {"edge", "LEVEL", "drives the trigger input: LEVEL delivered, or LEVEL no event", true, edge,
         method("edge", {teAnswer::eeIs, 1, "delivered"}, {{"level", P::eeFlag}},
                "Drives the trigger input: True when the board's Handler took an edge.")},
        // What the emulated board saw, and its rails, faults, wiring, time and timeline.
        {"spi", "REG", "the sensor register as received over SPI: 0x<reg> <value> or 0x<reg> unwritten", true,
         onEmulator<&F::spi>,
         method("spi", {teAnswer::eeValue, 1, "unwritten"}, {{"register", P::eeInteger}},
                "The sensor register as received over SPI, or None when never written.")},
        {"spiframes", "", "SPI transfers to the sensor and how many were no register write", true,
         onEmulator<&F::spiFrames>, method("spi_frames", kAll, {}, "(transfers, frames that were no register write)")},
        {"fpga", "ADDR [VALUE]", "an FPGA register by physical address (written first with VALUE): 0x<addr> 0x<value>",
         true, onEmulator<&F::fpga>,
         method("fpga", kSecond, {{"address", P::eeInteger}, {"value", P::eeInteger, "", "None"}},
                "An FPGA register by physical address, written first when value is given.")},
        {"gpio", "NAME", "a GPIO line's level: NAME LEVEL", true, onEmulator<&F::gpio>,
         method("gpio", kSecond, {{"line", P::eeText}})},
        {"pwm", "", "the frame-pacing PWM core: period, duty, running, period ends", true, onEmulator<&F::pwm>,
         method("pwm", kAll, {}, "(period, duty, running, periods)")},
        {"rail", "CHANNEL VOLTS", "sets the voltage at a converter input (0 to 7): CHANNEL VOLTS", true,
         onEmulator<&F::rail>, method("rail", kSecond, {{"channel", P::eeInteger}, {"volts", P::eeReal}})},
        {"fault", "pll|dpa|align US|never, or lanes MASK", "delays or stops a stage of the link: STAGE US", true,
         onEmulator<&F::fault>,
         method("fault", kSecond, {{"stage", P::eeText}, {"delay", P::eeInteger, "never"}},
                "fault(\"pll\" | \"dpa\" | \"align\", microseconds or None for never), or fault(\"lanes\", mask)")},
        {"wiring", "MASK", "the lane inversions of the board's wiring: 0x<mask>", true, onEmulator<&F::wiring>,
         method("wiring", kFirst, {{"mask", P::eeInteger}})},
        {"fail", "CALL PATH ERRNO", "the next CALL on PATH fails with ERRNO", true, onEmulator<&F::fail>,
         method("fail", kNothing, {{"call", P::eeText}, {"path", P::eeText}, {"errno", P::eeInteger}},
                "The next call (open, ioctl, read, write, mmap, poll) on path fails with errno.")},
        {"time", "", "the virtual time in microseconds", true, onEmulator<&F::time>,
         method("time", kFirst, {}, "The virtual time in microseconds.")},
        {"advance", "US", "moves virtual time on: the new time", true, onEmulator<&F::advance>,
         method("advance", kFirst, {{"microseconds", P::eeInteger}})},
        {"violations", "[N]", "lists the violations: their count; with N asserts and declares them", true,
         onEmulator<&F::violations>},
        {"history", "SIGNAL", "every change of a signal: SIGNAL time:value ...", true, onEmulator<&F::history>},
        {"held", "SIGNAL=VALUE US", "asserts every stretch at VALUE lasted at least US: the shortest", true,
         onEmulator<&F::held>},
        {"before", "FIRST SECOND", "asserts the first change FIRST came before SECOND: their times", true,
         onEmulator<&F::before>},
        {"trace", "FILE [bits]",
         "writes the timeline to FILE as a value change dump, with bits as 1-bit signals only (PulseView): FILE [bits]",
         true, onEmulator<&F::trace>,
         method("trace", kNothing, {{"path", P::eePath}},
                "Writes the timeline so far, and every later change, to path as a value change dump."),
         true},
        // The frames the emulated board makes.
        {"grab",
         "FILE [N] [scale N]",
         "while capturing, runs virtual time on until the next frame is read out and writes it to FILE (.png, .tif, "
         ".fits, .raw; N frames as FILE-1...; scale N: N times smaller): each file and its frame's number",
         true,
         grab,
         {},
         true},
        {"frame", "",
         "the last frame as the models made it: seq, start, end, y, x, width, height, binning, exposure, gain, bias, "
         "biason, source, depth, mode, buffers, bytes (each name, then its value), then min, mean and max",
         true, onEmulator<&F::frame>},
        {"scene",
         "FILE|chart",
         "what the sensor looks at: a grayscale PNG file stretched over the array, or the built-in chart: FILE or chart",
         true,
         onEmulator<&F::scene>,
         {},
         true},
        {"light", "LEVEL [NOISE [SEED]]",
         "the light on the scene (codes per ms at unity gain on white, 2 at first) and the noise's standard deviation "
         "in codes (0, none, at first) with its seed: LEVEL NOISE SEED",
         true, onEmulator<&F::light>,
         method(
             "light", kAll,
             {{"level", P::eeReal}, {"noise", P::eeReal, nullptr, "0"}, {"seed", P::eeInteger, nullptr, "0"}},
             "The light on the scene (codes per ms at unity gain on white) and the noise's standard deviation in codes with its seed: (level, noise, seed)")},
        // What the board's kernel and device tree do.
        {"claim", "ADDR", "a kernel driver has claimed I2C address ADDR on /dev/i2c-1 (EBUSY): 0x<addr>", true,
         onEmulator<&F::claim>,
         method("claim", kNothing, {{"address", P::eeInteger}},
                "A kernel driver has claimed the I2C address on /dev/i2c-1: I2C_SLAVE answers EBUSY.")},
        {"spimode", "[MODE]", "the sensor's spidev mode as another program left it (0 to 3): the mode", true,
         onEmulator<&F::spiMode>,
         method("spi_mode", kFirst, {{"mode", P::eeInteger, "", "None"}},
                "The sensor's spidev mode, set first to mode (0 to 3) when given, as another program would leave it.")},
        {"uio", "N|none", "the PWM's interrupt as the only UIO device, /dev/uioN, or none: /dev/uioN or none", true,
         onEmulator<&F::uio>,
         method("uio", {teAnswer::eeValue, 0, "none"}, {{"number", P::eeInteger, "none"}},
                "The PWM's interrupt as the only UIO device, /dev/uio<number>, or none for None: the device's path.")},
        {"sysram", "ADDR BYTES", "the kernel owns the range as system RAM (/dev/mem refuses it): 0x<addr> BYTES", true,
         onEmulator<&F::systemRam>,
         method("sysram", kNothing, {{"address", P::eeInteger}, {"size", P::eeInteger}},
                "The kernel owns the physical range as system RAM: /dev/mem refuses to map it (EPERM).")},
        {"bridge", "on|off", "the bridge to the FPGA; off, the next FPGA register access is a bus error: on or off",
         true, onEmulator<&F::bridge>,
         method("bridge", kNothing, {{"on", P::eeOnOff}},
                "The bridge to the FPGA; while it is off the next FPGA register access ends the process with SIGBUS."),
         true},
    };
    // The same vector is returned on every call, which help, findCommand and synopsis rely on.
    return table;
}

const tsCommand* findCommand(const std::string& aName)
{
    // The index is built on the first lookup and points into the static table. emplace keeps the
    // first row of a name if two rows share it.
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
    // An unknown name gives null. The callers turn that into their own errors.
    return found == index.end() ? nullptr : found->second;
}

std::string synopsis(const tsCommand& aCommand)
{
    // A row without arguments shows its name alone, for example "help"; otherwise the name, a
    // blank and the arguments, for example "peek REG".
    return *aCommand.arguments == '\0' ? std::string(aCommand.name)
                                       : std::string(aCommand.name) + " " + aCommand.arguments;
}

}  // namespace camsim
