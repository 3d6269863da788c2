// hirescam._emulated: the plug-in's board on the emulated camera board for Python, as camsim runs it.
#include <optional>
#include <string>
#include <vector>

#include "camsim/board_session.h"
#include "camsim/emulated_hardware.h"
#include "emulator/emulated_board.h"
#include "python/open_board.h"
#include "python/pybind11_headers.h"

namespace py = pybind11;

namespace
{

class tcEmulatedSession : public hirescam::tcClosableBoard
{
public:
    // setUp: the emulated board's command lines ("claim 0x49", "fail mmap /dev/mem 19"), run before the board is
    // made, as camsim's --board. boardDir: the directory the board reads its files from.
    tcEmulatedSession(const std::string& aBoardDir, const std::string& aPlugin, const std::string& aDevice,
                      const std::vector<std::string>& aSetUp, py::object aLogSink)
        : mHardware(aDevice),
          mFace(mHardware)
    {
        // The framework's edge thread waits for edges while Python runs: its waits must not move virtual time.
        mHardware.setRealTimeEventWaits(true);
        try
        {
            for (const std::string& line : aSetUp)
            {
                camsim::setUpEmulator(mFace, line);
            }
        }
        catch (const std::exception& error)
        {
            hirescam::raiseBoardError(error.what());
        }
        open(platform::tsBoardSeam{&mHardware, aBoardDir}, aPlugin, aDevice, &mFace, std::move(aLogSink));
    }
    // The board goes before the system it runs on, which is this object's member.
    ~tcEmulatedSession() { close(); }

    // The next frame once read out, while capturing: its pixels (height x width, 16 bits) and its fields.
    py::tuple grab()
    {
        const py::list capturing = board().call("isCapturing", py::args());
        if (!capturing[0].cast<bool>())
        {
            hirescam::raiseBoardError("grab: the board is not capturing: no frame comes (start it first)");
        }
        emu::tsFrame frame;
        try
        {
            frame = mFace.nextFrame();
        }
        catch (const std::exception& error)
        {
            hirescam::raiseBoardError(("grab: " + std::string(error.what())).c_str());
        }
        emu::tcFrameRenderer renderer(frame);
        py::array_t<std::uint16_t> pixels(
            {static_cast<py::ssize_t>(renderer.height()), static_cast<py::ssize_t>(renderer.width())});
        for (std::uint32_t row = 0; row < renderer.height(); ++row)
        {
            renderer.row(row, pixels.mutable_data(static_cast<py::ssize_t>(row), 0));
        }
        py::dict fields;
        for (const camsim::tsFrameKeyword& field : camsim::tcEmulatedHardware::frameFields(frame))
        {
            fields[py::str(field.name)] = field.text.empty() ? py::object(py::int_(field.value)) : py::str(field.text);
        }
        return py::make_tuple(pixels, fields);
    }
    tcEmulatedSession(const tcEmulatedSession&) = delete;
    tcEmulatedSession& operator=(const tcEmulatedSession&) = delete;

private:
    emu::tcEmulatedBoard mHardware;
    camsim::tcEmulatedHardware mFace;
};

}  // namespace

PYBIND11_MODULE(_emulated, module)
{
    module.doc() = "The plug-in's board on the emulated camera board, through the command table.";
    hirescam::adoptBoardError(py::module_::import("hirescam._board").attr("BoardError"));
    py::class_<tcEmulatedSession> session(module, "EmulatedSession");
    session.def(py::init<const std::string&, const std::string&, const std::string&, const std::vector<std::string>&,
                         py::object>(),
                py::arg("board_dir"), py::arg("plugin"), py::arg("device"), py::arg("set_up"), py::arg("log_sink"));
    session.def("grab", &tcEmulatedSession::grab);
    hirescam::bindCommands(session);
}
