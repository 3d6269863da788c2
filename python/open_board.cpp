// An opened board's commands for Python: words in, the command table's values out as Python objects.
#include "python/open_board.h"

#include <optional>
#include <sstream>
#include <variant>

#include "camsim/command_table.h"

namespace py = pybind11;

namespace hirescam
{

namespace
{

PyObject* gBoardError = nullptr;

struct tsPythonValue
{
    py::object operator()(long long number) const { return py::int_(number); }
    py::object operator()(bool flag) const { return py::bool_(flag); }
    py::object operator()(const std::string& word) const { return py::str(word); }
    py::object operator()(const camsim::tsHexWord& word) const { return py::int_(word.value); }
    py::object operator()(const camsim::tsQuoted& quoted) const { return py::str(quoted.text); }
    py::object operator()(const RozEdarur::ROI& r) const { return py::make_tuple(r.y, r.x, r.width, r.height); }
    py::object operator()(float volts) const { return py::float_(volts); }
    py::object operator()(const camsim::tsChange& change) const { return py::make_tuple(change.timeUs, change.value); }
    py::object operator()(const camsim::tsViolationRecord& violation) const
    {
        return py::make_tuple(violation.timeUs, violation.text);
    }
};

py::list pythonValues(const camsim::tcValues& values)
{
    py::list list(values.size());
    for (std::size_t index = 0; index < values.size(); ++index)
        list[index] = std::visit(tsPythonValue{}, values[index]);
    return list;
}

const char* categoryName(platform::teLogCategory category)
{
    using C = platform::teLogCategory;
    switch (category)
    {
    case C::eeFramework:
        return "framework";
    case C::eeBoard:
        return "board";
    case C::eeSensor:
        return "sensor";
    case C::eePower:
        return "power";
    case C::eeFpga:
        return "fpga";
    case C::eeLink:
        return "link";
    case C::eePwm:
        return "pwm";
    case C::eePixelShift:
        return "pixelshift";
    case C::eeBadPixel:
        return "badpixel";
    case C::eeSpi:
        return "spi";
    case C::eeGpio:
        return "gpio";
    case C::eeAdc:
        return "adc";
    case C::eeMutex:
        return "mutex";
    }
    return "board";
}

// Python's logging levels.
int pythonLevel(platform::teLogLevel level)
{
    switch (level)
    {
    case platform::teLogLevel::eeDebug:
        return 10;
    case platform::teLogLevel::eeInfo:
        return 20;
    case platform::teLogLevel::eeWarning:
        return 30;
    case platform::teLogLevel::eeError:
        return 40;
    }
    return 20;
}

// Takes the log sink's messages for a scope when a Python sink is set, and hands them over at its end.
class tcLogForwarding
{
public:
    explicit tcLogForwarding(const py::object& sink)
        : m_sink(sink)
    {
        if (!m_sink.is_none())
            m_capture.emplace();
    }
    ~tcLogForwarding()
    {
        if (!m_capture)
            return;
        const std::vector<platform::tsLogRecord> records = m_capture->records();
        m_capture.reset();
        for (const platform::tsLogRecord& record : records)
        {
            try
            {
                m_sink(categoryName(record.category), pythonLevel(record.level), record.text);
            }
            catch (py::error_already_set& error)
            {
                // A failing log handler is reported as Python reports one, and the board's call goes on.
                error.discard_as_unraisable("hirescam log sink");
            }
        }
    }
    tcLogForwarding(const tcLogForwarding&) = delete;
    tcLogForwarding& operator=(const tcLogForwarding&) = delete;

private:
    const py::object& m_sink;
    std::optional<platform::tcCapturedLog> m_capture;
};

}  // namespace

void addBoardError(py::module_& module)
{
    if (gBoardError == nullptr)
        gBoardError = PyErr_NewException("hirescam.BoardError", PyExc_RuntimeError, nullptr);
    Py_INCREF(gBoardError);
    module.add_object("BoardError", py::handle(gBoardError));
}

void adoptBoardError(const py::object& error) { gBoardError = error.inc_ref().ptr(); }

void raiseBoardError(const char* message)
{
    PyErr_SetString(gBoardError, message);
    throw py::error_already_set();
}

tcOpenBoard::tcOpenBoard(platform::tcSystem& system, const std::string& plugin, const std::string& device,
                         camsim::tcEmulatorFace* emulator, py::object logSink)
    : m_logSink(std::move(logSink))
{
    tcLogForwarding forwarding(m_logSink);
    try
    {
        m_library = std::make_unique<RozEdarur::tcPluginLibrary>(plugin);
        const int type = m_library->sensorType();
        // Installed before makeSensor and removed after the board is deleted.
        m_installed = std::make_unique<platform::tcInstalledSystem>(system);
        m_board = m_library->makeSensor(device.c_str());
        m_session = std::make_unique<camsim::tcBoardSession>(*m_board, emulator, type);
    }
    catch (const std::exception& error)
    {
        raiseBoardError(error.what());
    }
}

tcOpenBoard::~tcOpenBoard()
{
    tcLogForwarding forwarding(m_logSink);
    m_session.reset();
    m_board.reset();
    m_installed.reset();
    m_library.reset();
}

camsim::tsResult tcOpenBoard::run(const std::string& name, const py::args& words)
{
    m_line.clear();
    for (const py::handle word : words)
    {
        // Integers, the usual words, without a Python string on the way.
        if (PyLong_CheckExact(word.ptr()))
            m_line += std::to_string(word.cast<long long>());
        else
            m_line += py::str(word).cast<std::string>();
        m_line += ' ';
    }
    // One stream for every call: a new one would build its locale each time.
    m_arguments.clear();
    m_arguments.str(m_line);
    tcLogForwarding forwarding(m_logSink);
    try
    {
        return m_session->run(name, m_arguments);
    }
    catch (const std::exception& error)
    {
        raiseBoardError(error.what());
    }
}

py::list tcOpenBoard::call(const std::string& name, const py::args& words)
{
    const camsim::tsResult result = run(name, words);
    if (!result.failure.empty())
        raiseBoardError(result.failure.c_str());
    return pythonValues(result.values);
}

py::tuple tcOpenBoard::listing(const std::string& name, const py::args& words)
{
    const camsim::tsResult result = run(name, words);
    if (!result.failure.empty())
        raiseBoardError(result.failure.c_str());
    py::list lines(result.lines.size());
    for (std::size_t index = 0; index < result.lines.size(); ++index)
        lines[index] = pythonValues(result.lines[index]);
    return py::make_tuple(lines, pythonValues(result.values));
}

}  // namespace hirescam
