// tcSensorBoard::fpgaVersion through the system seam: the emulated board's first FPGA word, and failures of /dev/mem.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "emulator/core_identities.h"
#include "emulator/emulated_board.h"
#include "sys/system.h"
#include "tests/platform/framekit/framekit_test_board.h"

namespace
{

using framekit_test::tcMinimalBoard;

// The expected value is kSystemIdWord0, read through exactly one mmap at fpgaBase (0xFF200000 as
// tcMinimalBoard passes it), and afterwards nothing may stay mapped or open.
TEST(FpgaVersion, IsTheFirstWordOfTheBoardsRangeMappedOnceAndReleased)
{
    emu::tcEmulatedBoard hardware;
    platform::tcInstalledSystem installed(hardware);
    tcMinimalBoard board;
    EXPECT_EQ(static_cast<int>(emu::tsCoreAddresses::kSystemIdWord0), board.fpgaVersion());
    ASSERT_EQ(1u, hardware.fpga().mapCalls().size());
    EXPECT_EQ(board.fpgaBase(), hardware.fpga().mapCalls().front().offset);
    EXPECT_TRUE(hardware.fpga().mappings().empty()) << "unmapped";
    EXPECT_EQ(0, hardware.openDescriptors()) << "closed";
    EXPECT_TRUE(hardware.violations().empty()) << "the hardware would refuse it";
}

// Fails either the open or the mmap of /dev/mem with EACCES; both must give -1, and after a failed
// mmap the descriptor already opened must have been closed again.
TEST(FpgaVersion, IsMinusOneWhenDevMemFails)
{
    for (emu::teCall call : {emu::teCall::eeOpen, emu::teCall::eeMmap})
    {
        SCOPED_TRACE(static_cast<int>(call));
        emu::tcEmulatedBoard hardware;
        platform::tcInstalledSystem installed(hardware);
        tcMinimalBoard board;
        hardware.failCall(call, "/dev/mem", EACCES);
        EXPECT_EQ(-1, board.fpgaVersion());
        EXPECT_EQ(0, hardware.openDescriptors());
        // The second call succeeds, which shows that failCall injects one failure only.
        EXPECT_EQ(static_cast<int>(emu::tsCoreAddresses::kSystemIdWord0), board.fpgaVersion())
            << "the fault was one call";
    }
}

TEST(FpgaVersion, IsARegisterReadThatTheBridgeOffMakesABusError)
{
    emu::tcEmulatedBoard hardware;
    platform::tcInstalledSystem installed(hardware);
    tcMinimalBoard board;
    // With the bridge off, reading the mapped word raises SIGBUS, so the read runs in a death-test
    // child through EXPECT_EXIT.
    hardware.fpga().setBridge(false);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer takes SIGBUS itself: it reports the bus error and exits 1.
    EXPECT_EXIT(board.fpgaVersion(), testing::ExitedWithCode(1), "AddressSanitizer: BUS");
#else
    EXPECT_EXIT(board.fpgaVersion(), testing::KilledBySignal(SIGBUS), "");
#endif
}

}  // namespace
