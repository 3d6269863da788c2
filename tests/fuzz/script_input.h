// Shared by the camsim fuzz targets: one input run as a camsim script against a new board on a new emulated board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "camsim/command_table.h"
#include "camsim/emulated_hardware.h"
#include "camsim/script_runner.h"
#include "emulator/emulated_board.h"
#include "framekit/sensor_board.h"
#include "sys/system.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz
{

using tfMakeBoard = std::function<std::unique_ptr<RozEdarur::tcSensorBoard>()>;

// The script without the lines whose commands reach beyond the board (the table's hostEffect): a trace writes a
// file at a path the input would choose, and the bridge switched off ends the process with a bus error at the next
// FPGA access, as on the real board.
inline std::string WithoutHostEffects(const std::string& aScript)
{
    std::istringstream lines(aScript);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string first;
        const camsim::tsCommand* command = (words >> first) ? camsim::findCommand(first) : nullptr;
        if (command == nullptr || !command->hostEffect)
        {
            kept += line + "\n";
        }
    }
    return kept;
}

// The board reads its files from the scratch directory, which holds a copy of the example board's.
inline void RunScriptInput(const tfMakeBoard& aMakeBoard, int aSensorType, const std::uint8_t* apData,
                           std::size_t aSize)
{
    const tcInScratchDirectory inScratch;
    std::istringstream script(WithoutHostEffects(std::string(reinterpret_cast<const char*>(apData), aSize)));
    std::ostringstream results;

    // Board, hardware and handlers are new for each input; the register file is the process's one, as in the
    // framework, so words written by earlier inputs stay and a failure may need the inputs before it to repeat.
    // Sleeps advance the board's virtual clock; only the edge thread's waits run in real time, as in camsim,
    // so that thread never moves the clock under the script.
    emu::tcEmulatedBoard hardware("/dev/spidev0.0");
    hardware.setRealTimeEventWaits(true);
    const platform::tcInstalledSystem installed(hardware);
    const std::unique_ptr<RozEdarur::tcSensorBoard> board = aMakeBoard();
    camsim::tcEmulatedHardware commands(hardware);
    camsim::tcScriptRunner runner(*board, &commands, aSensorType, results);
    runner.run(script);
}

}  // namespace fuzz
