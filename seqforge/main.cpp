// Entry point of the seqforge program.
#include "seqforge/command_line.h"

int main(int argc, char** argv) { return RunSeqforge(argc, argv); }
