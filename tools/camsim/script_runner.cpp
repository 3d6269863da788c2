// The script commands: board operations, text commands, register file, trigger edges, hardware and expectations.
#include "camsim/script_runner.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "framekit/multiple_roi_sensor.h"
#include "framekit/register_file.h"
#include "camsim/script_arguments.h"

namespace camsim
{

namespace
{

using RozEdarur::ROI;

ROI region(std::istream& arguments)
{
    int y = integer(arguments, "y");
    int x = integer(arguments, "x");
    int width = integer(arguments, "width");
    int height = integer(arguments, "height");
    return ROI(y, x, width, height);
}

std::string text(const ROI& r)
{
    return std::to_string(r.y) + " " + std::to_string(r.x) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

}  // namespace

tcScriptRunner::tcScriptRunner(RozEdarur::tcSensorBoard& board, tcScriptHardware& hardware, int sensorType,
                               std::ostream& results)
    : m_board(board),
      m_hardware(hardware),
      m_sensorType(sensorType),
      m_results(results)
{
    if (m_board.triggerPins().empty())
        return;
    m_edges = std::make_unique<RozEdarur::tcGpioEdgeSource>(m_board.triggerGpio(), m_board.triggerPins().front());
    m_delivery = std::make_unique<RozEdarur::tcEdgeDelivery>(m_board, *m_edges);
}

tcScriptRunner::~tcScriptRunner()
{
    if (m_delivery != nullptr)
        m_delivery->stop();
    // The handlers the board made are the framework's to delete, before the board.
    while (m_chainHead != nullptr)
    {
        RozEdarur::tcAbstractHandler* next = m_chainHead->next();
        delete m_chainHead;
        m_chainHead = next;
    }
}

bool tcScriptRunner::run(std::istream& script)
{
    std::string line;
    for (int lineNumber = 1; std::getline(script, line); ++lineNumber)
    {
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        try
        {
            std::string result = execute(line.substr(first));
            m_results << "= " << result << std::endl;
        }
        catch (const std::exception& error)
        {
            m_results << "! line " << lineNumber << ": " << error.what() << std::endl;
            return false;
        }
    }
    // What the hardware would not have done fails the run, unless the script declared it.
    const std::string undeclared = m_hardware.undeclaredViolations(m_results);
    if (!undeclared.empty())
    {
        m_results << "! " << undeclared << std::endl;
        return false;
    }
    return true;
}

std::string tcScriptRunner::execute(const std::string& line)
{
    std::istringstream arguments(line);
    std::string name;
    arguments >> name;
    if (name == "expect")
    {
        std::string expected = rest(arguments);
        if (m_lastResult != expected)
            throw std::runtime_error("expected \"" + expected + "\", got \"" + m_lastResult + "\"");
        return "expect " + expected;
    }
    bool known = true;
    std::string result = frameworkOperation(name, arguments, known);
    if (!known)
        result = m_hardware.execute(name, arguments, m_results, known);
    if (!known)
        result = boardOperation(name, arguments);
    std::string extra;
    if (arguments >> extra)
        throw std::runtime_error("too many arguments for " + name + ": " + extra);
    m_lastResult = result;
    return name + (result.empty() ? "" : " " + result);
}

std::string tcScriptRunner::frameworkOperation(const std::string& name, std::istream& arguments, bool& known)
{
    RozEdarur::tcRegisterFile& registers = *RozEdarur::tcRegisterFile::getInstance(nullptr, true);
    if (name == "sensorType")
        return std::to_string(m_sensorType);
    if (name == "getCustomHandlers")
    {
        if (m_chainHead != nullptr)
            throw std::runtime_error("the handlers exist already");
        m_chainHead = m_board.getCustomHandlers(nullptr, &m_commands);
        // Each handler of the chain watches the register file on its own.
        for (RozEdarur::tcAbstractHandler* handler = m_chainHead; handler != nullptr; handler = handler->next())
            registers.registerObserver(handler);
        std::string names;
        for (const auto& entry : m_commands)
            names += (names.empty() ? "" : " ") + entry.first;
        return names;
    }
    if (name == "command")
    {
        if (m_chainHead == nullptr)
            throw std::runtime_error("no handlers: run getCustomHandlers first");
        std::string command;
        if (!(arguments >> command))
            throw std::runtime_error("missing command name");
        std::string commandArguments = rest(arguments);
        return m_chainHead->execute(command, commandArguments);
    }
    if (name == "write")
    {
        std::uint32_t address = word(arguments, "address");
        std::uint32_t value = word(arguments, "value");
        return hex(address) + " " + (registers.update_word(address, value) ? "handled" : "unhandled");
    }
    if (name == "read")
    {
        std::uint32_t address = word(arguments, "address");
        return hex(address) + " " + std::to_string(registers.read_word(address));
    }
    if (name == "notify")
    {
        RozEdarur::tsUpdate notification;
        notification.kind = integer(arguments, "kind");
        notification.address = word(arguments, "address");
        notification.value = word(arguments, "value");
        return hex(notification.address) + " " + (registers.notifyObservers(notification) ? "handled" : "unhandled");
    }
    if (name == "edge")
    {
        if (m_edges == nullptr)
            throw std::runtime_error("the board has no trigger input");
        int level = integer(arguments, "level") != 0 ? 1 : 0;
        unsigned long delivered = m_edges->deliveredCount();
        if (!m_hardware.driveTrigger(level))
            return std::to_string(level) + " no event";
        m_edges->waitUntilDelivered(delivered + 1);  // the Handler's output comes before the result line
        return std::to_string(level) + " delivered";
    }
    known = false;
    return {};
}

std::string tcScriptRunner::boardOperation(const std::string& name, std::istream& arguments)
{
    RozEdarur::tcSensorBoard& b = m_board;
    if (name == "initialize")
        return std::to_string(b.initialize());
    if (name == "resetFpga")
        return text(b.resetFpga());
    if (name == "fpgaVersion")
        return std::to_string(b.fpgaVersion());
    if (name == "GetCameraInfo")
    {
        RozEdarur::tsCameraInfo info{};
        int code = b.GetCameraInfo(&info);
        return std::to_string(code) + " \"" +
               std::string(info.modelName, strnlen(info.modelName, sizeof info.modelName)) + "\" \"" +
               std::string(info.makerName, strnlen(info.makerName, sizeof info.makerName)) + "\" " +
               text(info.sensorRegion) + " " + std::to_string(info.colorFilter) + " " +
               std::to_string(info.effectiveWidth) + " " + std::to_string(info.effectiveHeight);
    }
    if (name == "setClockSetting")
        return std::to_string(b.setClockSetting(integer(arguments, "setting")));
    if (name == "getClockSetting")
    {
        int setting = 0;
        int code = b.getClockSetting(setting);
        return std::to_string(code) + " " + std::to_string(setting);
    }
    if (name == "setExposure")
        return std::to_string(b.setExposure(integer(arguments, "exposure")));
    if (name == "getExposure")
        return std::to_string(b.getExposure());
    if (name == "getMinFrameIntervalMicroS")
        return std::to_string(b.getMinFrameIntervalMicroS());
    if (name == "setFrameInterval")
        return std::to_string(b.setFrameInterval(integer(arguments, "interval")));
    if (name == "getFrameInterval")
        return std::to_string(b.getFrameInterval());
    if (name == "setROI")
        return std::to_string(b.setROI(region(arguments)));
    if (name == "getROI")
        return text(b.getROI());
    if (name == "getImageROI")
        return text(b.getImageROI());
    if (name == "setVerticalBin")
        return std::to_string(b.setVerticalBin(integer(arguments, "factor")));
    if (name == "getVerticalBin")
        return std::to_string(b.getVerticalBin());
    if (name == "setHorizontalBin")
        return std::to_string(b.setHorizontalBin(integer(arguments, "factor")));
    if (name == "getHorizontalBin")
        return std::to_string(b.getHorizontalBin());
    if (name == "setShutterMode")
        return std::to_string(b.setShutterMode(static_cast<RozEdarur::teShutterMode>(integer(arguments, "mode"))));
    if (name == "getShutterMode")
        return std::to_string(b.getShutterMode());
    if (name == "setBPP")
        return std::to_string(b.setBPP(static_cast<RozEdarur::teBPPMode>(integer(arguments, "mode"))));
    if (name == "setColor")
        return std::to_string(b.setColor(integer(arguments, "color") != 0));
    if (name == "setTestPattern")
        return std::to_string(b.setTestPattern(static_cast<RozEdarur::teTestPattern>(integer(arguments, "pattern"))));
    if (name == "getTestPattern")
        return std::to_string(b.getTestPattern());
    if (name == "setTrigger")
        return std::to_string(b.setTrigger(static_cast<RozEdarur::teTriggerMode>(integer(arguments, "mode"))));
    if (name == "getTrigger")
        return std::to_string(b.getTrigger());
    if (name == "GetSkipFrames")
    {
        bool skip = false;
        bool answer = b.GetSkipFrames(skip);
        return text(answer) + " " + text(skip);
    }
    if (name == "peek")
    {
        int reg = integer(arguments, "register");
        int value = 0;
        int code = b.peek(reg, &value);
        return std::to_string(code) + " " + std::to_string(value);
    }
    if (name == "poke")
    {
        int reg = integer(arguments, "register");
        return std::to_string(b.poke(reg, integer(arguments, "value")));
    }
    if (name == "validate")
        return std::to_string(b.validate());
    if (name == "isCapturing")
        return text(b.isCapturing());
    if (name == "start")
        return std::to_string(b.start());
    if (name == "stop")
        return std::to_string(b.stop());
    if (name == "getTemperature")
        return b.getTemperature(integer(arguments, "sensor"));
    if (name == "getVersion")
        return b.getVersion();
    if (name == "save")
        return std::to_string(b.save(integer(arguments, "slot")));
    if (name == "recall")
        return std::to_string(b.recall(integer(arguments, "slot")));
    if (name == "power")
        return std::to_string(b.power(integer(arguments, "on") != 0));
    if (name == "setMirroring")
    {
        bool horizontal = integer(arguments, "horizontal") != 0;
        return std::to_string(b.setMirroring(horizontal, integer(arguments, "vertical") != 0));
    }
    if (name == "getMirroring")
    {
        bool mirrored = true;
        int code = b.getMirroring(integer(arguments, "vertical") != 0, &mirrored);
        return std::to_string(code) + " " + text(mirrored);
    }
    if (name == "setNumberOfROI" || name == "setMultipleROI" || name == "programMultipleROI")
    {
        auto* list = dynamic_cast<RozEdarur::tcMultipleROISensor*>(&b);
        if (list == nullptr)
            throw std::runtime_error("the board keeps no region list");
        if (name == "programMultipleROI")
            return std::to_string(list->programMultipleROI());
        if (name == "setNumberOfROI")
        {
            list->setNumberOfROI(integer(arguments, "count"));
            return std::to_string(list->getNumberOfROI());
        }
        int index = integer(arguments, "index");
        if (index < 0 || index >= list->getNumberOfROI())
            throw std::runtime_error("no region " + std::to_string(index));
        list->setMultipleROI(index, region(arguments));
        return std::to_string(index);
    }
    throw std::runtime_error("unknown command: " + name);
}

}  // namespace camsim
