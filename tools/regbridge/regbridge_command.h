// The regbridge command line: reads or writes one 32-bit word on the FPGA's bus through the SPI bridge.
#pragma once

// Exit status of an access that went out but was not confirmed: its SPI exchange failed or its response was
// incomplete. The Read or Writing line is printed all the same.
constexpr int kRegbridgeUnconfirmedStatus = -3;

// Runs regbridge with its command line on the system-call seam and returns the exit status.
int RunRegbridge(int argc, char** argv);
