// camsim: loads a sensor-board plug-in as the framework does and runs a script of board operations on it.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "camsim/board_session.h"
#include "camsim/bus_error.h"
#include "camsim/command_table.h"
#include "camsim/emulated_hardware.h"
#include "camsim/script_file.h"
#include "camsim/script_runner.h"
#include "emulator/emulated_board.h"
#include "framekit/plugin_library.h"
#include "sys/system.h"

namespace
{

// A bad command line prints the usage on standard error (status 2); -h adds the script's commands, one line each
// from the command table; --help prints both on standard output (status 0).
int usage(std::FILE* apStream = stderr, bool aCommands = false)
{
    std::fprintf(apStream, "Usage: camsim [-d <device>] [-C <board directory>] [--fail 'CALL PATH ERRNO']... "
                           "[--board 'COMMAND ARGS']... <plug-in.so> [script]\n"
                           "Runs the script (standard input without one, or with -) against the plug-in's board.\n");
    if (aCommands)
    {
        std::fprintf(apStream, "Script commands:\n");
        for (const camsim::tsCommand& command : camsim::commandTable())
        {
            std::fprintf(apStream, "  %-32s %s\n", camsim::synopsis(command).c_str(), command.summary);
        }
    }
    return apStream == stderr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string device = "/dev/spidev0.0";
    const char* directory = nullptr;
    // The emulated board's commands run before makeSensor, so that the board's construction meets what they set
    // up: --fail F is --board 'fail F'.
    std::vector<std::string> setUp;
    const option longOptions[] = {{"fail", required_argument, nullptr, 'f'},
                                  {"board", required_argument, nullptr, 'b'},
                                  {"help", no_argument, nullptr, 'H'},
                                  {nullptr, 0, nullptr, 0}};
    for (int option; (option = getopt_long(argc, argv, "d:C:h", longOptions, nullptr)) != -1;)
    {
        if (option == 'd')
        {
            device = optarg;
        }
        else if (option == 'C')
        {
            directory = optarg;
        }
        else if (option == 'f')
        {
            setUp.push_back(std::string("fail ") + optarg);
        }
        else if (option == 'b')
        {
            setUp.emplace_back(optarg);
        }
        else if (option == 'h')
        {
            return usage(stderr, true);
        }
        else if (option == 'H')
        {
            return usage(stdout, true);
        }
        else
        {
            return usage();
        }
    }
    if (optind >= argc || argc - optind > 2)
    {
        return usage();
    }
    std::string plugin = argv[optind];
    std::string scriptPath = argc - optind == 2 ? argv[optind + 1] : "-";
    // The plug-in path stays valid after the change of directory.
    if (plugin.find('/') != std::string::npos && plugin[0] != '/')
    {
        char* here = getcwd(nullptr, 0);
        if (here != nullptr)
        {
            plugin = std::string(here) + "/" + plugin;
        }
        std::free(here);
    }
    std::ifstream scriptFile;
    std::istream* script = nullptr;
    try
    {
        script = &camsim::openScript(scriptPath, scriptFile);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "camsim: %s\n", error.what());
        return 2;
    }
    if (directory != nullptr && chdir(directory) != 0)
    {
        std::perror(directory);
        return 2;
    }
    // The emulated board raises SIGBUS where the real one would (the bridge to the FPGA off): said as camrun says it.
    camsim::reportBusErrors("camsim");
    try
    {
        emu::tcEmulatedBoard hardware(device);
        // The framework's thread waits for edges while the script runs: its waits must not move virtual time.
        hardware.setRealTimeEventWaits(true);
        camsim::tcEmulatedHardware commands(hardware);
        for (const std::string& line : setUp)
        {
            // The script's command, with the same words and the same refusals.
            try
            {
                camsim::setUpEmulator(commands, line);
            }
            catch (const std::runtime_error& error)
            {
                throw std::runtime_error("--board " + line + ": " + error.what());
            }
        }
        RozEdarur::tcPluginLibrary library(plugin);
        int type = library.sensorType();
        bool passed;
        {
            // Installed before makeSensor and removed after the board is deleted.
            platform::tcInstalledSystem installed(hardware);
            std::unique_ptr<RozEdarur::tcSensorBoard> board = library.makeSensor(device.c_str());
            camsim::tcScriptRunner runner(*board, &commands, type, std::cout);
            passed = runner.run(*script);
        }
        // After the board's last words: a trace that could not be written fails the run.
        const std::string traceFailure = commands.endTrace();
        if (!traceFailure.empty())
        {
            std::cout << "! " << traceFailure << std::endl;
            passed = false;
        }
        return passed ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "camsim: %s\n", error.what());
        return 2;
    }
}
