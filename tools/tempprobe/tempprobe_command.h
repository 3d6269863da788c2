// The tempprobe command line: reads the board's I2C temperature sensor and prints degrees Celsius.
#pragma once

#include "sys_calls.h"

// Runs tempprobe with its command line on the given system calls and returns the exit status.
int RunTempprobe(int argc, char** argv, Corvid::tcSysCalls& arSysCalls);
