// Entry point of the seqforge program.
#include "command_line.h"

int main(int argc, char** argv) { return RunSeqforge(argc, argv); }
