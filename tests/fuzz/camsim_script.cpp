// Fuzz target: camsim scripts run against the test plug-in on the emulated board.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "emulated_board.h"
#include "fuzz_support.h"
#include "plugin_library.h"
#include "script_runner.h"
#include "system.h"

namespace {

// The plug-in reads its board files from the working directory: a copy of the example board's, loaded once.
RozEdarur::tcPluginLibrary& Plugin()
{
    static RozEdarur::tcPluginLibrary* library = [] {
        std::filesystem::copy(FUZZ_EXAMPLES "/board", fuzz::ScratchDirectory(), std::filesystem::copy_options::recursive);
        return new RozEdarur::tcPluginLibrary(FUZZ_TEST_PLUGIN);
    }();
    return *library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* apData, std::size_t aSize)
{
    RozEdarur::tcPluginLibrary& library = Plugin();
    const fuzz::tcInScratchDirectory inScratch;
    const int type = library.sensorType();
    std::istringstream script(std::string(reinterpret_cast<const char*>(apData), aSize));
    std::ostringstream results;

    // Board, hardware and handlers are new for each input; the register file is the process's one, as in the
    // framework, so words written by earlier inputs stay and a failure may need the inputs before it to repeat.
    // Sleeps advance the board's virtual clock; only the edge thread's waits run in real time, as in camsim,
    // so that thread never moves the clock under the script.
    emu::tcEmulatedBoard hardware("/dev/spidev0.0");
    hardware.setRealTimeEventWaits(true);
    const platform::tcInstalledSystem installed(hardware);
    const std::unique_ptr<RozEdarur::tcSensorBoard> board = library.makeSensor("/dev/spidev0.0");
    camsim::tcScriptRunner runner(*board, hardware, type, results);
    runner.run(script);
    return 0;
}
