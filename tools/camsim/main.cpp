// camsim: loads a sensor-board plug-in as the framework does and runs a script of board operations on it.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "emulated_board.h"
#include "emulated_hardware.h"
#include "plugin_library.h"
#include "script_runner.h"
#include "system.h"

namespace
{

int usage()
{
    std::fprintf(stderr, "Usage: camsim [-d <device>] [-C <board directory>] <plug-in.so> [script]\n"
                         "Runs the script (standard input without one, or with -) against the plug-in's board.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string device = "/dev/spidev0.0";
    const char* directory = nullptr;
    for (int option; (option = getopt(argc, argv, "d:C:h")) != -1;)
    {
        if (option == 'd')
            device = optarg;
        else if (option == 'C')
            directory = optarg;
        else
            return usage();
    }
    if (optind >= argc || argc - optind > 2)
        return usage();
    std::string plugin = argv[optind];
    std::string scriptPath = argc - optind == 2 ? argv[optind + 1] : "-";
    // The plug-in path stays valid after the change of directory.
    if (plugin.find('/') != std::string::npos && plugin[0] != '/')
    {
        char* here = getcwd(nullptr, 0);
        if (here != nullptr)
            plugin = std::string(here) + "/" + plugin;
        std::free(here);
    }
    std::ifstream scriptFile;
    if (scriptPath != "-")
    {
        scriptFile.open(scriptPath);
        if (!scriptFile)
        {
            std::fprintf(stderr, "camsim: cannot open script %s\n", scriptPath.c_str());
            return 2;
        }
    }
    if (directory != nullptr && chdir(directory) != 0)
    {
        std::perror(directory);
        return 2;
    }
    try
    {
        emu::tcEmulatedBoard hardware(device);
        // The framework's thread waits for edges while the script runs: its waits must not move virtual time.
        hardware.setRealTimeEventWaits(true);
        RozEdarur::tcPluginLibrary library(plugin);
        int type = library.sensorType();
        bool passed;
        {
            // Installed before makeSensor and removed after the board is deleted.
            platform::tcInstalledSystem installed(hardware);
            std::unique_ptr<RozEdarur::tcSensorBoard> board = library.makeSensor(device.c_str());
            camsim::tcEmulatedHardware commands(hardware);
            camsim::tcScriptRunner runner(*board, commands, type, std::cout);
            passed = runner.run(scriptPath == "-" ? std::cin : scriptFile);
        }
        return passed ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "camsim: %s\n", error.what());
        return 2;
    }
}
