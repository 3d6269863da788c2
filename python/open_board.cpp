// An opened board's commands for Python: words in, the command table's values out as Python objects.
#include "python/open_board.h"

#include <algorithm>
#include <cctype>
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
    {
        list[index] = std::visit(tsPythonValue{}, values[index]);
    }
    return list;
}

// The Python logger's last name part: the category's name in lower case ("PixelShift" logs as "pixelshift").
std::string categoryName(const platform::tcLogCategory& category)
{
    std::string name = category.name();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return name;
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
        : mSink(sink)
    {
        if (!mSink.is_none())
        {
            mCapture.emplace();
        }
    }
    ~tcLogForwarding()
    {
        if (!mCapture)
        {
            return;
        }
        const std::vector<platform::tsLogRecord> records = mCapture->records();
        mCapture.reset();
        for (const platform::tsLogRecord& record : records)
        {
            try
            {
                mSink(categoryName(*record.category), pythonLevel(record.level), record.text);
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
    const py::object& mSink;
    std::optional<platform::tcCapturedLog> mCapture;
};

}  // namespace

void addBoardError(py::module_& module)
{
    if (gBoardError == nullptr)
    {
        gBoardError = PyErr_NewException("hirescam.BoardError", PyExc_RuntimeError, nullptr);
    }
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
    : mLogSink(std::move(logSink))
{
    tcLogForwarding forwarding(mLogSink);
    try
    {
        mLibrary = std::make_unique<RozEdarur::tcPluginLibrary>(plugin);
        const int type = mLibrary->sensorType();
        // Installed before makeSensor and removed after the board is deleted.
        mInstalled = std::make_unique<platform::tcInstalledSystem>(system);
        mBoard = mLibrary->makeSensor(device.c_str());
        mSession = std::make_unique<camsim::tcBoardSession>(*mBoard, emulator, type);
    }
    catch (const std::exception& error)
    {
        raiseBoardError(error.what());
    }
}

tcOpenBoard::~tcOpenBoard()
{
    tcLogForwarding forwarding(mLogSink);
    mSession.reset();
    mBoard.reset();
    mInstalled.reset();
    mLibrary.reset();
}

camsim::tsResult tcOpenBoard::run(const std::string& name, const py::args& words)
{
    mLine.clear();
    for (const py::handle word : words)
    {
        // Integers, the usual words, without a Python string on the way.
        if (PyLong_CheckExact(word.ptr()))
        {
            mLine += std::to_string(word.cast<long long>());
        }
        else
        {
            mLine += py::str(word).cast<std::string>();
        }
        mLine += ' ';
    }
    // One stream for every call: a new one would build its locale each time.
    mArguments.clear();
    mArguments.str(mLine);
    tcLogForwarding forwarding(mLogSink);
    try
    {
        return mSession->run(name, mArguments);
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
    {
        raiseBoardError(result.failure.c_str());
    }
    return pythonValues(result.values);
}

py::tuple tcOpenBoard::listing(const std::string& name, const py::args& words)
{
    const camsim::tsResult result = run(name, words);
    if (!result.failure.empty())
    {
        raiseBoardError(result.failure.c_str());
    }
    py::list lines(result.lines.size());
    for (std::size_t index = 0; index < result.lines.size(); ++index)
    {
        lines[index] = pythonValues(result.lines[index]);
    }
    return py::make_tuple(lines, pythonValues(result.values));
}

}  // namespace hirescam
