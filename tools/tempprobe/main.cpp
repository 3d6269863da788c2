// Entry point of the tempprobe program.
#include "tempprobe/tempprobe_command.h"

int main(int argc, char** argv) { return RunTempprobe(argc, argv); }
