// camrun: loads a sensor-board plug-in as the framework does and runs a script of board operations on the board.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "camrun/device_report.h"
#include "camrun/once_each.h"
#include "camsim/bus_error.h"
#include "camsim/script_file.h"
#include "camsim/script_runner.h"
#include "framekit/plugin_library.h"
#include "sys/linux_system.h"

namespace
{

// -h and a bad command line print the usage on standard error (status 2), --help on standard output (status 0).
int usage(std::FILE* apStream = stderr)
{
    std::fprintf(apStream,
                 "Usage: camrun [-d <device>] [-p <plug-in.so>] [script]\n"
                 "Runs the script (standard input without one, or with -) against the plug-in's board on this\n"
                 "camera board, as root, with the board files in the working directory. The plug-in defaults to\n"
                 "the one installed beside camrun (../lib/libhirescam.so.0), the device to /dev/spidev0.0.\n");
    return apStream == stderr ? 2 : 0;
}

// The plug-in of the same installation: <prefix>/lib beside <prefix>/bin/camrun.
std::string installedPlugin()
{
    char program[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    std::string path(program, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(0, path.find_last_of('/') + 1) + "../lib/libhirescam.so.0";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string device = "/dev/spidev0.0";
    std::string plugin;
    const option longOptions[] = {{"help", no_argument, nullptr, 'H'}, {nullptr, 0, nullptr, 0}};
    for (int option; (option = getopt_long(argc, argv, "d:p:h", longOptions, nullptr)) != -1;)
    {
        if (option == 'H')
        {
            return usage(stdout);
        }
        if (option == 'd')
        {
            device = optarg;
        }
        else if (option == 'p')
        {
            plugin = optarg;
        }
        else
        {
            return usage();
        }
    }
    if (argc - optind > 1)
    {
        return usage();
    }
    const bool installedOne = plugin.empty();
    if (installedOne)
    {
        plugin = installedPlugin();
    }
    const std::string scriptPath = optind < argc ? argv[optind] : "-";
    std::ifstream scriptFile;
    std::istream* script = nullptr;
    try
    {
        script = &camsim::openScript(scriptPath, scriptFile);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "camrun: %s\n", error.what());
        return 2;
    }
    try
    {
        std::unique_ptr<RozEdarur::tcPluginLibrary> loaded;
        try
        {
            loaded = std::make_unique<RozEdarur::tcPluginLibrary>(plugin);
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "camrun: %s\n", error.what());
            if (installedOne)
            {
                // Run from a build tree, nothing is installed beside camrun: say how to name the plug-in.
                std::fprintf(stderr, "camrun: no plug-in installed beside camrun; give one with -p <plug-in.so> "
                                     "(in the build tree: -p build/libhirescam/libhirescam.so.0)\n");
            }
            return 2;
        }
        RozEdarur::tcPluginLibrary& library = *loaded;
        const int type = library.sensorType();
        platform::tcLinuxSystem linuxSystem;
        camrun::tcDeviceReport devices(linuxSystem, std::cerr);
        bool passed;
        {
            // Installed before makeSensor and removed after the board is deleted.
            platform::tcInstalledSystem installed(devices);
            camsim::reportBusErrors("camrun");
            std::unique_ptr<RozEdarur::tcSensorBoard> board;
            {
                // The plug-in's own error lines repeat what the report says (one per window of a missing
                // /dev/mem): each is shown once, after construction.
                const camrun::tcOnceEach errorLines(platform::teLogStream::eeStderr);
                try
                {
                    board = library.makeSensor(device.c_str());
                }
                catch (const std::exception& error)
                {
                    std::fprintf(stderr, "camrun: the board could not be constructed: %s\n", error.what());
                }
            }
            // The board has its devices and lines after construction: without them no operation can be trusted.
            if (devices.failures() > 0)
            {
                std::fprintf(stderr,
                             "camrun: the board lacks the %d device(s) or GPIO line(s) above; run camrun as root on "
                             "the camera board, with the board's device tree loaded\n",
                             devices.failures());
            }
            if (board == nullptr || devices.failures() > 0)
            {
                return 2;
            }
            // No emulator: the command table refuses the emulated board's commands.
            camsim::tcScriptRunner runner(*board, nullptr, type, std::cout);
            passed = runner.run(*script);
        }
        return passed ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "camrun: %s\n", error.what());
        return 2;
    }
}
