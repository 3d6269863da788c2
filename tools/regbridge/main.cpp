// Entry point of the regbridge program.
#include "regbridge_command.h"

int main(int argc, char** argv)
{
    tcLinuxSysCalls sysCalls;
    return RunRegbridge(argc, argv, sysCalls);
}
