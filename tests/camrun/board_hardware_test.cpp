// The script runner in camrun's hardware mode: the board's and framework's commands run, every command of the
// emulated board is refused with its name and ends the script. The board is the test plug-in's, on the emulated
// board, which stands in for the real hardware here.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "camsim/board_session.h"
#include "camsim/script_runner.h"
#include "camsim/timing_program.h"
#include "emulator/emulated_board.h"
#include "framekit/plugin_library.h"
#include "sys/system.h"

namespace
{

struct tsRun
{
    bool passed;
    std::string results;
};

tsRun runOnBoardHardware(const std::string& aScript)
{
    emu::tcEmulatedBoard emulated("/dev/spidev0.0");
    emulated.setRealTimeEventWaits(true);  // the runner's edge thread waits while the script runs
    RozEdarur::tcPluginLibrary library(CAMRUN_TEST_PLUGIN);
    const platform::tcInstalledSystem installed(emulated);
    const std::unique_ptr<RozEdarur::tcSensorBoard> board = library.makeSensor("/dev/spidev0.0");
    std::ostringstream results;
    std::istringstream lines(aScript);
    tsRun run{};
    {
        camsim::tcScriptRunner runner(*board, nullptr, library.sensorType(), results);
        run.passed = runner.run(lines);
    }
    run.results = results.str();
    return run;
}

TEST(BoardHardware, BoardAndFrameworkCommandsRun)
{
    const tsRun run = runOnBoardHardware("sensorType\ngetROI\nexpect 0 0 640 480\nwrite 0x3A040 2\n");
    EXPECT_TRUE(run.passed);
    EXPECT_EQ(run.results, "= sensorType 99\n= getROI 0 0 640 480\n= expect 0 0 640 480\n= write 0x3a040 unhandled\n");
}

// Each command of the emulated board, with arguments it would take there, as the second line of a script whose
// third line must not run.
class EmulatorCommand : public testing::TestWithParam<const char*>
{
};

TEST_P(EmulatorCommand, IsRefusedAndEndsTheScript)
{
    const std::string line = GetParam();
    const std::string name = line.substr(0, line.find(' '));
    const tsRun run = runOnBoardHardware("getROI\n" + line + "\ngetExposure\n");
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.results, "= getROI 0 0 640 480\n! line 2: " + name +
                               ": a command of the emulated board (camsim), refused on the real board\n");
}

INSTANTIATE_TEST_SUITE_P(CamsimOnly, EmulatorCommand,
                         testing::Values("spi 0x10", "spiframes", "fpga 0xFF200004", "fpga 0xFF211008 45000",
                                         "gpio XRESET", "pwm", "rail 1 2.2", "fault align never",
                                         "fail open /dev/mem 5", "time", "advance 10000", "trace", "history XRESET",
                                         "held XRESET=0 300000", "before XRESET=1 MCLK_ENABLE=1", "wiring",
                                         "violations", "edge 1", "claim 0x49", "spimode 1", "uio 0",
                                         "sysram 0x12000000 0x1000000", "bridge off"));

// The board's own FPGA has no timing-generator core: the timing command's subcommands never map one at an address
// of the real board, whichever row of the table reaches them, and say where a core that exists is loaded.
TEST(BoardHardware, TimingProgramIsRefusedAndPointsToSeqforge)
{
    emu::tcEmulatedBoard emulated("/dev/spidev0.0");
    RozEdarur::tcPluginLibrary library(CAMRUN_TEST_PLUGIN);
    const platform::tcInstalledSystem installed(emulated);
    const std::unique_ptr<RozEdarur::tcSensorBoard> board = library.makeSensor("/dev/spidev0.0");
    camsim::tcBoardSession session(*board, nullptr, library.sensorType());
    for (const char* line : {"load /tmp/x.ctf", "verify /tmp/x.ctf", "dump"})
    {
        std::istringstream words(line);
        camsim::tcArguments arguments(words);
        const std::string subcommand = std::string(line).substr(0, std::string(line).find(' '));
        try
        {
            camsim::timingProgram(session, arguments);
            ADD_FAILURE() << line << " ran on the real board";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "timing " + subcommand +
                                                     ": the emulated board's timing-generator core; on a board whose "
                                                     "FPGA has one, run seqforge with its address (-a)");
        }
    }
    for (const emu::tcFpgaSpace::tsMapping& mapping : emulated.fpga().mapCalls())
    {
        EXPECT_NE(mapping.offset, emu::tcTimingCoreModel::kBase) << "the core's page was mapped";
    }
}

}  // namespace
