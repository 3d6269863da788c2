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

// Takes the log sink's messages for a scope when a Python sink is set, and hands them over at its end: at
// finish(), which passes a KeyboardInterrupt or SystemExit of a handler on, or else (the scope left by an
// exception, or the board's deletion) at the destructor, which can pass nothing on.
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
        catch (py::error_already_set& error)
        {
            error.discard_as_unraisable("hirescam log sink");
        }
        catch (...)
        {
            // A destructor must not throw: the board's call has ended; only copying its messages ran out of memory.
        }
    }
    tcLogForwarding(const tcLogForwarding&) = delete;
    tcLogForwarding& operator=(const tcLogForwarding&) = delete;

    // Hands the messages over now; throws py::error_already_set for a handler's KeyboardInterrupt or SystemExit.
    void finish()
    {
        if (mCapture)
        {
            forward();
        }
    }

private:
    // Hands the captured messages to the Python sink. A handler's error is reported as Python's logging reports
    // one, and the board's call goes on; what is no error (KeyboardInterrupt, SystemExit) stops the forwarding and
    // goes on to the caller, as Python's logging lets it.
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
                if (!error.matches(PyExc_Exception))
                {
                    throw;
                }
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
    // dlopen and the board read a C string: a path cut at a NUL would name another file.
    for (const std::string* text : {&aPlugin, &aDevice})
    {
        if (text->find('\0') != std::string::npos)
        {
            throw py::value_error("embedded null character in a path");
        }
    }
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
        forwarding.finish();
        raiseBoardError(error.what());
    }
    forwarding.finish();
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
        // Integers, the usual words, without a Python string on the way; one beyond a long long goes as its digits,
        // which the command refuses as out of range as it does any number too large for its argument.
        int overflow = 0;
        const long long number =
            PyLong_CheckExact(word.ptr()) ? PyLong_AsLongLongAndOverflow(word.ptr(), &overflow) : 0;
        if (PyLong_CheckExact(word.ptr()) && overflow == 0)
        {
            mLine += std::to_string(number);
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
    camsim::tsResult result;
    try
    {
        result = mSession->run(aName, mArguments);
    }
    catch (const std::exception& error)
    {
        forwarding.finish();
        raiseBoardError(error.what());
    }
    forwarding.finish();
    return result;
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
