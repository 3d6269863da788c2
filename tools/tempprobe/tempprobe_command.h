// The tempprobe command line: reads the board's I2C temperature sensor and prints degrees Celsius.
#pragma once

// Runs tempprobe with its command line on the system-call seam and returns the exit status.
int RunTempprobe(int argc, char** argv);
