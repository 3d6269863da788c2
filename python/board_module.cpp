// hirescam._board: the camera board itself for Python, through the platform's Linux backend, as camrun runs it.
#include <optional>
#include <sstream>
#include <string>

#include "python/pybind11_headers.h"

#include "camrun/device_report.h"
#include "camsim/command_table.h"
#include "python/open_board.h"
#include "sys/linux_system.h"

namespace py = pybind11;

namespace
{

// The plug-in's board on this camera board; a device or GPIO line it cannot have is a BoardError naming each.
class tcHardwareBoard : public hirescam::tcClosableBoard
{
public:
    // boardDir: the directory the board reads its files from.
    tcHardwareBoard(const std::string& aBoardDir, const std::string& aPlugin, const std::string& aDevice,
                    py::object aLogSink)
        : mDevices(mLinux, mReport)
    {
        try
        {
            open(platform::tsBoardSeam{&mDevices, aBoardDir}, aPlugin, aDevice, nullptr, std::move(aLogSink));
        }
        catch (const py::error_already_set&)
        {
            // A board that could not be made for want of a device says which, as camrun does.
            if (mDevices.failures() == 0)
            {
                throw;
            }
        }
        // Without its devices and lines no operation of the board can be trusted.
        if (mDevices.failures() > 0)
        {
            close();
            const std::string lacking = "the board lacks devices or GPIO lines: run as root on the camera board, "
                                        "with the board's device tree loaded\n" +
                                        mReport.str();
            hirescam::raiseBoardError(lacking.c_str());
        }
    }
    // The board goes before the system it runs on, which is this object's member.
    ~tcHardwareBoard() { close(); }
    tcHardwareBoard(const tcHardwareBoard&) = delete;
    tcHardwareBoard& operator=(const tcHardwareBoard&) = delete;

private:
    platform::tcLinuxSystem mLinux;
    std::ostringstream mReport;
    camrun::tcDeviceReport mDevices;
};

const char* kindName(camsim::teParameter aKind)
{
    switch (aKind)
    {
    case camsim::teParameter::eeInteger:
        return "integer";
    case camsim::teParameter::eeFlag:
        return "flag";
    case camsim::teParameter::eeText:
        return "text";
    case camsim::teParameter::eePath:
        return "path";
    case camsim::teParameter::eeReal:
        return "real";
    case camsim::teParameter::eeOnOff:
        return "onoff";
    }
    return "text";
}

const char* answerName(camsim::teAnswer aAnswer)
{
    switch (aAnswer)
    {
    case camsim::teAnswer::eeNothing:
        return "nothing";
    case camsim::teAnswer::eeValue:
        return "value";
    case camsim::teAnswer::eeIs:
        return "is";
    case camsim::teAnswer::eeTuple:
        return "tuple";
    case camsim::teAnswer::eeList:
        return "list";
    case camsim::teAnswer::eeRegion:
        return "region";
    }
    return "nothing";
}

// A text of the table, or None for a null one.
py::object optionalText(const char* aText) { return aText == nullptr ? py::none() : py::object(py::str(aText)); }

py::object pythonFace(const camsim::tsPythonFace& aFace)
{
    if (aFace.method == nullptr)
    {
        return py::none();
    }
    py::list parameters;
    for (const camsim::tsParameter& parameter : aFace.parameters)
    {
        parameters.append(py::make_tuple(parameter.name, kindName(parameter.kind), optionalText(parameter.none),
                                         optionalText(parameter.fallback)));
    }
    return py::make_tuple(
        aFace.method, parameters,
        py::make_tuple(answerName(aFace.answer.kind), aFace.answer.index, optionalText(aFace.answer.word)),
        optionalText(aFace.note));
}

py::list commandRows()
{
    py::list rows;
    for (const camsim::tsCommand& command : camsim::commandTable())
    {
        rows.append(
            py::make_tuple(command.name, camsim::synopsis(command), command.summary, pythonFace(command.python)));
    }
    return rows;
}

}  // namespace

PYBIND11_MODULE(_board, module)
{
    module.doc() = "The camera board's operations through the command table, on the board itself.";
    hirescam::addBoardError(module);
    py::class_<tcHardwareBoard> board(module, "HardwareBoard");
    board.def(py::init<const std::string&, const std::string&, const std::string&, py::object>(), py::arg("board_dir"),
              py::arg("plugin"), py::arg("device"), py::arg("log_sink"));
    hirescam::bindCommands(board);
    // The command table's rows, from which the package makes its methods and their docstrings.
    module.def("command_rows", &commandRows,
               "[(name, synopsis, summary, face)]: every row of the board's command table; face None, or (method, "
               "[(argument, kind, word for None, default)], (answer, index, word), note).");
}
