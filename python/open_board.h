// hirescam::tcOpenBoard: the plug-in's board opened for Python on its own seam, with its command session.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/pybind11_headers.h"

#include "camsim/board_session.h"
#include "camsim/script_arguments.h"
#include "framekit/plugin_library.h"
#include "logsink/captured_log.h"
#include "sys/board_seam.h"

namespace hirescam
{

class tcOpenBoard
{
public:
    // Loads the plug-in and makes its board through makeSensor, as the framework does, on seam: its system (which
    // must outlive this object) and its board directory. The seam is the process's only while makeSensor runs, so
    // boards on other seams can be open beside this one. logSink: None, or a callable (category, level, text) that
    // takes the log sink's messages during each call instead of the standard streams. Throws std::runtime_error.
    tcOpenBoard(const platform::tsBoardSeam& aSeam, const std::string& aPlugin, const std::string& aDevice,
                camsim::tcEmulatorFace* aEmulator, pybind11::object aLogSink);
    ~tcOpenBoard();
    tcOpenBoard(const tcOpenBoard&) = delete;
    tcOpenBoard& operator=(const tcOpenBoard&) = delete;

    // The command's result values; raises BoardError with the board's message.
    pybind11::list call(const std::string& aName, const pybind11::args& aWords);
    // The lines the command shows before its result (violations, help) and its values, as a pair.
    pybind11::tuple listing(const std::string& aName, const pybind11::args& aWords);

private:
    camsim::tsResult run(const std::string& aName, const pybind11::args& aWords);

    pybind11::object mLogSink;
    // The arguments of the call in progress, as the command reads them (kept for the next call's).
    std::vector<camsim::tcArgument> mArguments;
    std::unique_ptr<RozEdarur::tcPluginLibrary> mLibrary;
    std::unique_ptr<RozEdarur::tcSensorBoard> mBoard;
    std::unique_ptr<camsim::tcBoardSession> mSession;
};

// Makes BoardError (a RuntimeError) and adds it to module: the module that owns it.
void addBoardError(pybind11::module_& aModule);
// The BoardError of the owning module, for another module that raises it.
void adoptBoardError(const pybind11::object& aError);
// Raises BoardError with the message.
[[noreturn]] void raiseBoardError(const char* aMessage);

// The board of a Python object until close(); after that every call raises "the board is closed".
class tcClosableBoard
{
public:
    template <typename... Arguments>
    void open(Arguments&&... aArguments)
    {
        mOpen.emplace(std::forward<Arguments>(aArguments)...);
    }
    tcOpenBoard& board()
    {
        if (!mOpen)
        {
            raiseBoardError("the board is closed");
        }
        return *mOpen;
    }
    void close() { mOpen.reset(); }

private:
    std::optional<tcOpenBoard> mOpen;
};

// Binds call, listing and close (the context manager's exit) on a class derived from tcClosableBoard.
template <typename Board>
void bindCommands(pybind11::class_<Board>& aType)
{
    aType
        .def("call", [](Board& aBoard, const std::string& aName, const pybind11::args& aWords)
             { return aBoard.board().call(aName, aWords); })
        .def("listing", [](Board& aBoard, const std::string& aName, const pybind11::args& aWords)
             { return aBoard.board().listing(aName, aWords); })
        .def("close", [](Board& aBoard) { aBoard.close(); });
}

}  // namespace hirescam
