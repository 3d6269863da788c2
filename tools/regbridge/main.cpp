// Entry point of the regbridge program.
#include "regbridge/regbridge_command.h"

int main(int argc, char** argv) { return RunRegbridge(argc, argv); }
