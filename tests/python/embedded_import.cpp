// The hirescam package imported by an embedded interpreter of the build's own architecture: where no python3 of
// the board's architecture can run beside the PC's (the armhf build under qemu-arm), the board's module still loads,
// opens the plug-in, and turns the board's failure on a PC into BoardError (on a booted board it opens the board).
#include <Python.h>

#include <cstdio>

namespace
{

// argv[1]: the plug-in the module opens. The script's exit status is this program's.
constexpr const char* kCheck = R"(
import os
import sys
import hirescam
# On a PC the board's devices are missing; on a booted board (the kernel bench's guest) they are all there.
on_board = os.path.exists("/dev/spidev0.0")
try:
    hirescam.Board(".", plugin=sys.argv[1])
except hirescam.BoardError as error:
    assert not on_board and str(error).startswith("the board lacks devices or GPIO lines"), error
    print("hirescam imported; Board on a PC raised BoardError:", error)
else:
    if not on_board:
        sys.exit("hirescam.Board opened a board on a PC")
    print("hirescam imported; Board opened on the board")
)";

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.parse_argv = 0;  // sys.argv is this program's argv, not a python command line
    PyStatus status = PyConfig_SetBytesArgv(&config, argc, argv);
    if (!PyStatus_Exception(status))
    {
        status = Py_InitializeFromConfig(&config);
    }
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
    {
        Py_ExitStatusException(status);
    }
    const int failed = PyRun_SimpleString(kCheck);
    // sys.exit inside the script has already ended the process with its status; anything else that failed is 1.
    return Py_FinalizeEx() < 0 || failed != 0 ? 1 : 0;
}
