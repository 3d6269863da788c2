// camrun's answers to a board that faults: a bus error on an FPGA access, and the plug-in's error lines said once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>

#include "camrun/once_each.h"
#include "camsim/bus_error.h"
#include "emulator/emulated_board.h"
#include "logsink/captured_log.h"
#include "sys/system.h"
#include "tests/board/board_map.h"

namespace
{

// The plug-in's categories, as the messages this test stands in for are logged.
LOG_DEFINE_CATEGORY(Fpga)
LOG_DEFINE_CATEGORY(Pwm)

TEST(CamrunBusError, SaysWhatABusErrorMeansAndEnds)
{
    // The emulated board answers the open and the mapping itself, so the identity pointer points
    // into its FPGA model and not into real memory.
    emu::tcEmulatedBoard board("/dev/spidev0.0");
    const int memory = board.open("/dev/mem", O_RDWR | O_SYNC);
    auto* identity =
        static_cast<volatile std::uint32_t*>(board.mmap(4096, PROT_READ, MAP_SHARED, memory, board_map::kSysId));
    // Turning the bridge off makes the next read through the mapped identity register fault;
    // EXPECT_EXIT runs the block in a child process, where reportBusErrors turns that fault into
    // the message and kBusErrorStatus.
    board.fpga().setBridge(false);
    EXPECT_EXIT(
        {
            camsim::reportBusErrors("camrun");
            board.readRegister(identity);
        },
        testing::ExitedWithCode(camsim::kBusErrorStatus),
        "camrun: bus error on an FPGA register access: the bridge from the processor to the FPGA is off or the FPGA "
        "is not configured");
    // Only the child died, so the parent turns the bridge back on before it unmaps the window and
    // closes /dev/mem.
    board.fpga().setBridge(true);
    board.munmap(const_cast<std::uint32_t*>(identity), 4096);
    board.close(memory);
}

TEST(CamrunOnceEach, RepeatedErrorLinesAreSaidOnceInTheirFirstOrder)
{
    const platform::tcCapturedLog sink(platform::teLogStream::eeStderr);
    {
        // While it lives, tcOnceEach holds what is logged to stderr; when it goes, it writes each
        // distinct line once, in the order first seen. Here the nine identical lines and the later
        // repeat become one line, and the Pwm line follows it.
        const camrun::tcOnceEach once(platform::teLogStream::eeStderr);
        for (int window = 0; window < 9; ++window)
        {
            LOG(Fpga, Error) << "/dev/mem: Permission denied\n";
        }
        LOG(Pwm, Error) << "/dev/uio1: Permission denied\n";
        LOG(Fpga, Error) << "/dev/mem: Permission denied\n";
        EXPECT_EQ(sink.text(), "") << "held until construction ends";
    }
    EXPECT_EQ(sink.text(), "/dev/mem: Permission denied\n/dev/uio1: Permission denied\n");
}

}  // namespace
