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
    py::object operator()(long long aNumber) const { return py::int_(aNumber); }
    py::object operator()(bool aFlag) const { return py::bool_(aFlag); }
    py::object operator()(const std::string& aWord) const { return py::str(aWord); }
    py::object operator()(const camsim::tsHexWord& aWord) const { return py::int_(aWord.value); }
    py::object operator()(const camsim::tsQuoted& aQuoted) const { return py::str(aQuoted.text); }
    py::object operator()(const RozEdarur::ROI& aR) const { return py::make_tuple(aR.y, aR.x, aR.width, aR.height); }
    py::object operator()(float aVolts) const { return py::float_(aVolts); }
    py::object operator()(const camsim::tsChange& aChange) const
    {
        return py::make_tuple(aChange.timeUs, aChange.value);
    }
    py::object operator()(const camsim::tsViolationRecord& aViolation) const
    {
        return py::make_tuple(aViolation.timeUs, aViolation.text);
    }
};

py::list pythonValues(const camsim::tcValues& aValues)
{
    py::list list(aValues.size());
    for (std::size_t index = 0; index < aValues.size(); ++index)
    {
        list[index] = std::visit(tsPythonValue{}, aValues[index]);
    }
    return list;
}

// The Python logger's last name part: the category's name in lower case ("PixelShift" logs as "pixelshift").
std::string categoryName(const platform::tcLogCategory& aCategory)
{
    std::string name = aCategory.name();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char aLetter) { return static_cast<char>(std::tolower(aLetter)); });
    return name;
}

// Python's logging levels.
int pythonLevel(platform::teLogLevel aLevel)
{
    switch (aLevel)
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
    explicit tcLogForwarding(const py::object& aSink)
        : mSink(aSink)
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
        try
        {
            forward();
        }
        catch (...)
        {
            // A destructor must not throw: the board's call has ended; only copying its messages ran out of memory.
        }
    }
    tcLogForwarding(const tcLogForwarding&) = delete;
    tcLogForwarding& operator=(const tcLogForwarding&) = delete;

private:
    // Hands the captured messages to the Python sink; a failing handler is reported as Python reports one, and the
    // board's call goes on.
    void forward()
    {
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
                error.discard_as_unraisable("hirescam log sink");
            }
        }
    }

    const py::object& mSink;
    std::optional<platform::tcCapturedLog> mCapture;
};

}  // namespace

void addBoardError(py::module_& aModule)
{
    if (gBoardError == nullptr)
    {
        gBoardError = PyErr_NewException("hirescam.BoardError", PyExc_RuntimeError, nullptr);
    }
    Py_INCREF(gBoardError);
    aModule.add_object("BoardError", py::handle(gBoardError));
}

void adoptBoardError(const py::object& aError) { gBoardError = aError.inc_ref().ptr(); }

void raiseBoardError(const char* aMessage)
{
    PyErr_SetString(gBoardError, aMessage);
    throw py::error_already_set();
}

tcOpenBoard::tcOpenBoard(const platform::tsBoardSeam& aSeam, const std::string& aPlugin, const std::string& aDevice,
                         camsim::tcEmulatorFace* aEmulator, py::object aLogSink)
    : mLogSink(std::move(aLogSink))
{
    tcLogForwarding forwarding(mLogSink);
    try
    {
        mLibrary = std::make_unique<RozEdarur::tcPluginLibrary>(aPlugin);
        const int type = mLibrary->sensorType();
        {
            // The board takes the seam when it is made and keeps it.
            const platform::tcInstalledSeam installed(aSeam);
            mBoard = mLibrary->makeSensor(aDevice.c_str());
        }
        mSession = std::make_unique<camsim::tcBoardSession>(*mBoard, aEmulator, type);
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
    mLibrary.reset();
}

camsim::tsResult tcOpenBoard::run(const std::string& aName, const py::args& aWords)
{
    mLine.clear();
    for (const py::handle word : aWords)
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
        return mSession->run(aName, mArguments);
    }
    catch (const std::exception& error)
    {
        raiseBoardError(error.what());
    }
}

py::list tcOpenBoard::call(const std::string& aName, const py::args& aWords)
{
    const camsim::tsResult result = run(aName, aWords);
    if (!result.failure.empty())
    {
        raiseBoardError(result.failure.c_str());
    }
    return pythonValues(result.values);
}

py::tuple tcOpenBoard::listing(const std::string& aName, const py::args& aWords)
{
    const camsim::tsResult result = run(aName, aWords);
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
