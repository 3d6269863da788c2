// tc120MXSFpga on the emulated board: core map, construction and teardown order, readiness mask, reset, id, dump.
#include "fpga/fpga_120mxs.h"
#include "tests/platform/board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/platform/gatecores_map.h"

#include <cerrno>
#include <memory>
#include <vector>

namespace
{

using namespace board_map;
namespace pwm = gatecores_map::pwm;
namespace pixel_shift = gatecores_map::pixel_shift;
namespace bad_pixel = gatecores_map::bad_pixel;

constexpr std::size_t kWindows = 9;  // system id, frame controller, PWM, pixel shift, four bad-pixel, PLL

class tc120MXSFpgaTest : public tcBoardTest
{
protected:
    void SetUp() override
    {
        tcBoardTest::SetUp();
        mFpga = std::make_unique<RozEdarur::tc120MXSFpga>("fpga_addresses.ini");
    }
    void TearDown() override
    {
        mFpga.reset();
        tcBoardTest::TearDown();
    }
    std::vector<std::uint64_t> mappedBases()
    {
        std::vector<std::uint64_t> bases;
        for (const auto& call : mBoard.fpga().mapCalls())
        {
            bases.push_back(call.offset);
        }
        return bases;
    }

    std::unique_ptr<RozEdarur::tc120MXSFpga> mFpga;
};

// Only the first four windows, the first bad-pixel window (index 4) and the last window are
// compared by base. Indexes 5 to 7 count towards kWindows but their bases are not checked, so the
// three other bad-pixel windows may come in any order.
TEST_F(tc120MXSFpgaTest, MapsTheCoresInOrderAndUnmapsEveryWindowAtTheEnd)
{
    const std::vector<std::uint64_t> bases = mappedBases();
    ASSERT_EQ(bases.size(), kWindows);
    EXPECT_EQ(bases[0], kSysId);
    EXPECT_EQ(bases[1], frame_ctrl_map::kBase);
    EXPECT_EQ(bases[2], pwm::kBase);
    EXPECT_EQ(bases[3], pixel_shift::kBase);
    EXPECT_EQ(bases[4], bad_pixel::kCore);
    EXPECT_EQ(bases[kWindows - 1], kPll);
    EXPECT_EQ(mBoard.fpga().mappings().size(), kWindows);
    // Destroying the driver is what must unmap all nine windows, and the empty mapping list
    // afterwards shows none was left behind.
    mFpga.reset();
    EXPECT_TRUE(mBoard.fpga().mappings().empty());
}

// The first initialize passes only when every core reports ready. The second call then shows that
// the bad-pixel set-up runs again on each initialize and is not done once and remembered.
TEST_F(tc120MXSFpgaTest, EveryCoreReadyIsDoneAndEachInitializeRunsTheBadPixelSetUp)
{
    EXPECT_TRUE(mFpga->initialize().isDone());
    // Zeroing the region word makes the rerun visible: if set-up ran only on the first call, the
    // word would still read 0 after the second.
    mBoard.fpga().write32(bad_pixel::kRegion + bad_pixel::kSize, 0);
    EXPECT_TRUE(mFpga->initialize().isDone());
    EXPECT_EQ(mBoard.fpga().read32(bad_pixel::kRegion + bad_pixel::kSize),
              bad_pixel::regionWord(sensor_map::kArrayRows, sensor_map::kArrayColumns));
}

TEST_F(tc120MXSFpgaTest, UnopenableDevMemFailsEveryWindowAndUnmapsNothing)
{
    // The fixture's driver is dropped first, so its windows are gone and the map-call baseline
    // covers only the construction below.
    mFpga.reset();
    const std::size_t mapsBefore = mBoard.fpga().mapCalls().size();
    for (std::size_t window = 0; window < kWindows; ++window)
    {
        // Nine failures are queued, one per window, and the count of reports below checks that
        // each window's open fails and is reported on its own.
        mBoard.failCall(emu::teCall::eeOpen, "/dev/mem", EACCES);
    }
    const std::string errors =
        stderrOf([this] { mFpga = std::make_unique<RozEdarur::tc120MXSFpga>("fpga_addresses.ini"); });
    // No new map calls shows that a window whose open failed never goes on to mmap.
    EXPECT_EQ(mBoard.fpga().mapCalls().size(), mapsBefore);
    RozEdarur::tsFpgaResult missing = RozEdarur::tsFpgaResult::done();
    stderrOf([&] { missing = mFpga->initialize(); });
    EXPECT_EQ(missing.stage, RozEdarur::tsFpgaResult::eeCoresMissing);
    EXPECT_EQ(missing.detail, 0x1FU);  // system id and frame controller, and the three library cores too
    std::size_t reports = 0;
    // Searching again from at + 1 finds each occurrence once, so reports counts the lines rather
    // than the characters.
    for (std::size_t at = errors.find("/dev/mem: Permission denied\n"); at != std::string::npos;
         at = errors.find("/dev/mem: Permission denied\n", at + 1))
    {
        ++reports;
    }
    EXPECT_EQ(reports, kWindows);
    mFpga.reset();
    EXPECT_TRUE(mBoard.fpga().mappings().empty());
}

TEST_F(tc120MXSFpgaTest, SysIdIsBothWordsInLowerCaseHexWithoutLeadingZeros)
{
    // The first word is printed before the dot and the second after it. Writing 0x00ABCDEF to the
    // second word gives "abcdef", which shows lower-case hex with no zero padding.
    EXPECT_EQ(mFpga->getSysId(), "1.20261215");
    mBoard.fpga().write32(kSysIdDate, 0x00ABCDEF);
    EXPECT_EQ(mFpga->getSysId(), "1.abcdef");
}

TEST_F(tc120MXSFpgaTest, ClockIs45Mhz) { EXPECT_EQ(mFpga->getClockMhz(), 45.0F); }

class tc120MXSFpgaResetTest : public tc120MXSFpgaTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(tc120MXSFpgaResetTest, PassesTheFlagToThePixelShiftAndBadPixelCores)
{
    const bool reset = GetParam();
    // Each control register is preset to the opposite of the flag, so the test passes only if
    // resetPipeline changes the bit in both directions, for both values of the parameter.
    mBoard.fpga().write32(pixel_shift::kBase + pixel_shift::kControl, reset ? 0 : pixel_shift::kReset);
    mBoard.fpga().write32(bad_pixel::kCore + bad_pixel::kControl, reset ? 0 : bad_pixel::kReset);
    EXPECT_TRUE(mFpga->resetPipeline(reset));
    EXPECT_EQ((mBoard.fpga().read32(pixel_shift::kBase + pixel_shift::kControl) & pixel_shift::kReset) != 0, reset);
    EXPECT_EQ((mBoard.fpga().read32(bad_pixel::kCore + bad_pixel::kControl) & bad_pixel::kReset) != 0, reset);
}

INSTANTIATE_TEST_SUITE_P(Flags, tc120MXSFpgaResetTest, ::testing::Bool());

TEST_F(tc120MXSFpgaTest, DumpShowsIdAndPllThenTheFrameControllerPwmAndBadPixelDumps)
{
    const std::string dump = stdoutOf([this] { mFpga->dumpRegisters(); });
    // rfind with position 0 can match only at the start, so this checks that the dump begins with
    // these three lines.
    EXPECT_EQ(dump.rfind("Fpga sys id: 1.20261215\nPll 0xC0 = 0x1\nFPGA register dump\n", 0), 0U);
    // "Bias Subtract" is the frame controller's last dump line, so its position stands for the end
    // of that section.
    const std::size_t frameCtrl = dump.find("Bias Subtract:\t0x0\n");
    const std::size_t pwm = dump.find("PWM register dump\n");
    const std::size_t badPixel = dump.find("Bad pixel replacement register dump\n");
    // Only the last section is asserted found. If either earlier search misses, npos is the
    // largest size_t, so one of the two comparisons below fails anyway.
    ASSERT_NE(badPixel, std::string::npos);
    EXPECT_LT(frameCtrl, pwm);
    EXPECT_LT(pwm, badPixel);
}

}  // namespace
