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

// Hands the log sink's messages to the Python sink, when one is set, as the calling thread writes them: a long call
// shows its progress while it runs. Messages of the board's other threads (the trigger's edges) follow with the
// calling thread's next message, or at finish().
class tcLogForwarding
{
public:
    explicit tcLogForwarding(const py::object& aSink)
        : mSink(aSink)
    {
        if (!mSink.is_none())
        {
            mCapture.emplace([this] { forwardWhileWriting(); });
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
        if (mStopped)
        {
            mStopped->discard_as_unraisable("hirescam log sink");
        }
    }
    tcLogForwarding(const tcLogForwarding&) = delete;
    tcLogForwarding& operator=(const tcLogForwarding&) = delete;

    // Hands the messages left over now; throws py::error_already_set for a handler's KeyboardInterrupt or
    // SystemExit, which stopped the forwarding.
    void finish()
    {
        if (!mCapture)
        {
            return;
        }
        forward();
        if (mStopped)
        {
            py::error_already_set stopped = std::move(*mStopped);
            mStopped.reset();
            throw stopped;
        }
    }

private:
    // Within the board's LOG statement, which nothing may leave by an exception: an error is kept for finish().
    void forwardWhileWriting() noexcept
    {
        try
        {
            forward();
        }
        catch (...)
        {
            // Only copying the messages ran out of memory: they are lost, the board's call goes on.
        }
    }

    // Hands the records taken so far to the Python sink. A handler's error is reported as Python's logging reports
    // one, and the board's call goes on; what is no error (KeyboardInterrupt, SystemExit) stops the forwarding and
    // goes on to the caller at finish(), as Python's logging lets it. A handler that makes the board write again
    // (it calls the board) finds its messages in the loop of the forwarding already under way.
    void forward()
    {
        if (mForwarding)
        {
            return;
        }
        mForwarding = true;
        for (std::vector<platform::tsLogRecord> records; !mStopped && !(records = mCapture->takeRecords()).empty();)
        {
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
                        mStopped.emplace(std::move(error));
                        break;
                    }
                    error.discard_as_unraisable("hirescam log sink");
                }
            }
        }
        mForwarding = false;
    }

    const py::object& mSink;
    std::optional<platform::tcCapturedLog> mCapture;
    bool mForwarding = false;
    // The KeyboardInterrupt or SystemExit of a handler, for the caller.
    std::optional<py::error_already_set> mStopped;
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
    mArguments.clear();
    for (const py::handle word : aWords)
    {
        // An integer goes to the command as it is; one beyond a long long goes as its digits, which the command refuses
        // as out of range as it does any number too large for its argument; anything else as the words of its text,
        // as a script line has them.
        int overflow = 0;
        const long long number =
            PyLong_CheckExact(word.ptr()) ? PyLong_AsLongLongAndOverflow(word.ptr(), &overflow) : 0;
        if (PyLong_CheckExact(word.ptr()) && overflow == 0)
        {
            mArguments.emplace_back(number);
            continue;
        }
        const std::string text = py::str(word).cast<std::string>();
        constexpr const char* kBlanks = " \t\n\v\f\r";
        for (std::size_t start = text.find_first_not_of(kBlanks); start != std::string::npos;)
        {
            const std::size_t end = text.find_first_of(kBlanks, start);
            mArguments.emplace_back(text.substr(start, end - start));
            start = text.find_first_not_of(kBlanks, end);
        }
    }
    camsim::tcArguments arguments(mArguments);
    tcLogForwarding forwarding(mLogSink);
    camsim::tsResult result;
    try
    {
        result = mSession->run(aName, arguments);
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
