// tcRegisterWindow on the emulated board: page-aligned mapping, register access and exact unmapping.
#include "fpga/register_window.h"
#include "tests/platform/board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"

#include <cerrno>
#include <memory>

namespace
{

using namespace board_map;

// One mapping case. count is in 32-bit registers, and mappedBase and mappedLength are the
// page-aligned range the emulated mmap must receive.
struct tsWindowCase
{
    const char* name;
    std::uint32_t base;
    std::uint32_t count;
    std::uint64_t mappedBase;
    std::size_t mappedLength;
};

class tcRegisterWindowTest : public tcBoardTest, public ::testing::WithParamInterface<tsWindowCase>
{
};

TEST_P(tcRegisterWindowTest, MapsFromThePageBoundaryReachesTheBaseAndUnmapsExactlyThatRange)
{
    const tsWindowCase& c = GetParam();
    // The pattern is written before mapping, so read(0) returning it shows that the window adds
    // the base's offset within the page.
    mBoard.fpga().write32(c.base, 0xA5A5A5A5);
    {
        RozEdarur::tcRegisterWindow window(platform::sys(), c.base, c.count);
        ASSERT_TRUE(window.ok());
        ASSERT_EQ(mBoard.fpga().mapCalls().size(), 1U);
        EXPECT_EQ(mBoard.fpga().mapCalls()[0].offset, c.mappedBase);
        EXPECT_EQ(mBoard.fpga().mapCalls()[0].length, c.mappedLength);
        EXPECT_EQ(window.read(0), 0xA5A5A5A5U);
        // The offset is in bytes: the word lands at base + 8.
        window.write(8, 0x12345678);
        EXPECT_EQ(mBoard.fpga().read32(c.base + 8), 0x12345678U);
        EXPECT_EQ(mBoard.fpga().mappings().size(), 1U);
    }
    // The emulated munmap refuses any range but the one mapped, so an empty list shows the exact range went.
    EXPECT_TRUE(mBoard.fpga().mappings().empty());
}

// kPll + 0x300 maps from kPll. In the last case 0xF00 plus 64 registers of 4 bytes ends exactly at
// 0x1000, so one page still suffices. Even 32 registers at an aligned base round up to a whole
// 4096-byte page.
INSTANTIATE_TEST_SUITE_P(Windows, tcRegisterWindowTest,
                         ::testing::Values(tsWindowCase{"Aligned", kSysId, 32, kSysId, 4096},
                                           tsWindowCase{"FrameController", frame_ctrl_map::kBase, 64,
                                                        frame_ctrl_map::kBase, 4096},
                                           tsWindowCase{"NotPageAligned", kPll + 0x300, 4, kPll, 4096},
                                           tsWindowCase{"OffsetPlusLengthFillsThePage", kPll + 0xF00, 64, kPll, 4096}),
                         [](const ::testing::TestParamInfo<tsWindowCase>& aInfo) { return aInfo.param.name; });

using tcRegisterWindowFailureTest = tcBoardTest;

// The constructor reports the open failure in perror form, and the destructor makes no map or
// unmap call for a window that never mapped.
TEST_F(tcRegisterWindowFailureTest, DevMemThatCannotBeOpenedIsReportedAndNothingIsMappedOrUnmapped)
{
    mBoard.failCall(emu::teCall::eeOpen, "/dev/mem", EACCES);
    std::unique_ptr<RozEdarur::tcRegisterWindow> window;
    const std::string errors =
        stderrOf([&] { window = std::make_unique<RozEdarur::tcRegisterWindow>(platform::sys(), kSysId, 32); });
    EXPECT_FALSE(window->ok());
    EXPECT_EQ(errors, "/dev/mem: Permission denied\n");
    window.reset();
    EXPECT_TRUE(mBoard.fpga().mapCalls().empty());
}

// A window that did not map is never accessed: reads give 0 and writes go nowhere, so an operation on a board whose
// cores are not mapped cannot crash it.
TEST_F(tcRegisterWindowFailureTest, UnmappedWindowReadsZeroAndDropsWrites)
{
    mBoard.fpga().write32(kSysId, 0xA5A5A5A5);
    // ENODEV is injected on mmap only, so the open succeeds and the failure is in the mapping
    // step.
    mBoard.failCall(emu::teCall::eeMmap, "/dev/mem", ENODEV);
    std::unique_ptr<RozEdarur::tcRegisterWindow> window;
    stderrOf([&] { window = std::make_unique<RozEdarur::tcRegisterWindow>(platform::sys(), kSysId, 32); });
    ASSERT_FALSE(window->ok());
    EXPECT_EQ(window->read(0), 0U);
    window->write(0, 0x12345678);
    EXPECT_EQ(mBoard.fpga().read32(kSysId), 0xA5A5A5A5U);
}

TEST_F(tcRegisterWindowFailureTest, FailedMappingIsReportedAndNotUnmapped)
{
    mBoard.failCall(emu::teCall::eeMmap, "/dev/mem", ENOMEM);
    std::unique_ptr<RozEdarur::tcRegisterWindow> window;
    const std::string errors =
        stderrOf([&] { window = std::make_unique<RozEdarur::tcRegisterWindow>(platform::sys(), kSysId, 32); });
    EXPECT_FALSE(window->ok());
    // The fixed perror text, then the window's address.
    EXPECT_EQ(errors, "mmap: Cannot allocate memory\ntcCoreWindow: 0xff200000, 4096 bytes of /dev/mem not mapped\n");
    window.reset();
    // No mapping is left after destruction, so the failed window did not record or release a
    // range.
    EXPECT_TRUE(mBoard.fpga().mappings().empty());
}

TEST_F(tcRegisterWindowFailureTest, WindowOutsideTheModelledSpaceFailsToMap)
{
    std::unique_ptr<RozEdarur::tcRegisterWindow> window;
    const std::string errors =
        stderrOf([&] { window = std::make_unique<RozEdarur::tcRegisterWindow>(platform::sys(), 0xFF2F0000, 32); });
    EXPECT_FALSE(window->ok());
    // Only the perror prefix is pinned, so the errno text the model chooses for an address outside
    // its space is not part of the check.
    EXPECT_EQ(errors.rfind("mmap: ", 0), 0U);
}

}  // namespace
