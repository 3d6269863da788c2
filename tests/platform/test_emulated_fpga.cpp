// The emulated FPGA: /dev/mem mapping rules, identification words, and the frame controller's link bring-up.
#include "emulator/core_identities.h"
#include "sys/core_window.h"
#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/streaming_sensor.h"

#include <fcntl.h>
#include <sys/mman.h>

namespace
{

LOG_DEFINE_CATEGORY(Test)

using namespace frame_ctrl_map;

using tcEmulatedFpgaTest = tcBoardTest;

TEST_F(tcEmulatedFpgaTest, DevMemMapsWholeModelledPagesOnlyAndUnmapsOnlyWhatWasMapped)
{
    platform::tcSystem& system = platform::sys();
    const int memory = system.open("/dev/mem", O_RDWR | O_SYNC);
    ASSERT_GE(memory, 0);
    // Offset kSysId is page-aligned and modelled for one page, so this mapping succeeds.
    void* window = system.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, board_map::kSysId);
    ASSERT_NE(window, MAP_FAILED);
    // Word 1 of the identification block must come through the mapping as the model's constant.
    EXPECT_EQ(static_cast<volatile std::uint32_t*>(window)[1], emu::tsCoreAddresses::kSystemIdWord1);
    // kSysIdDate lies inside the identification page and is not a page boundary, so mmap refuses
    // it with EINVAL.
    EXPECT_EQ(system.mmap(4096, PROT_READ, MAP_SHARED, memory, board_map::kSysIdDate), MAP_FAILED);  // not page-aligned
    EXPECT_EQ(errno, EINVAL);
    // Two pages from kSysId run past what is modelled there, so the refusal is ENXIO rather than
    // EINVAL.
    EXPECT_EQ(system.mmap(8192, PROT_READ, MAP_SHARED, memory, board_map::kSysId), MAP_FAILED);  // past the window
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(system.mmap(4096, PROT_READ, MAP_PRIVATE, memory, board_map::kSysId), MAP_FAILED);
    // An unmap longer than the mapping fails and leaves it in place, which is why the exact
    // 4096-byte unmap after it still succeeds.
    EXPECT_EQ(system.munmap(window, 8192), -1);
    EXPECT_EQ(system.munmap(window, 4096), 0);
    EXPECT_EQ(system.close(memory), 0);
    // A read-only open of /dev/mem is refused with EACCES.
    EXPECT_EQ(system.open("/dev/mem", O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(tcEmulatedFpgaTest, UnalignedBaseIsMappedFromItsPageWithTheOffsetKept)
{
    // kPllStatus is not page-aligned: the window maps the whole page kPll and keeps the offset, so
    // read(0) reaches the status word.
    platform::tcCoreWindow pll(platform::sys(), board_map::kPllStatus, 4, logCategoryTest());
    ASSERT_TRUE(pll.ok());
    EXPECT_EQ(pll.read(0), board_map::kPllLocked);
    // One mapping is recorded, starting at the page and one page long, not at the register and 4
    // bytes long.
    ASSERT_EQ(mBoard.fpga().mapCalls().size(), 1U);
    EXPECT_EQ(mBoard.fpga().mapCalls()[0].offset, board_map::kPll);
    EXPECT_EQ(mBoard.fpga().mapCalls()[0].length, 4096U);
}

// Drives the frame controller's registers through a mapping, as its driver does, with sleeps on the seam.
class tcFrameControllerModelTest : public tcBoardTest
{
protected:
    std::uint32_t read(std::uint32_t aOffset) { return mWindow->read(aOffset); }
    void write(std::uint32_t aOffset, std::uint32_t aValue) { mWindow->write(aOffset, aValue); }
    // Sleeps in aStep steps until aDone or aLimit steps have passed; the steps taken.
    template <typename tDone>
    int waitFor(tDone aDone, useconds_t aStep, int aLimit)
    {
        // aDone is tested before each sleep, so an already true condition returns 0 and one never
        // true returns aLimit. Example: true 250000 us on, with 100000 us steps, it is false at 0,
        // 100000 and 200000 and true at 300000, giving 3.
        int steps = 0;
        while (!aDone() && steps < aLimit)
        {
            platform::sys().usleep(aStep);
            ++steps;
        }
        return steps;
    }
    void startTraining()
    {
        // Release the hold, put every lane and its FIFO in reset, then bring the lanes out of
        // reset; lanes lock only once they leave reset, so the last write starts the lock.
        write(kDpaHold, 0);
        write(kDpaReset, kAllLanes);
        write(kDpaFifoReset, kAllLanes);
        write(kDpaReset, 0);
    }
    void holdLanes()
    {
        // Taking the FIFOs out of reset and then holding the lanes is what starts alignment.
        write(kDpaFifoReset, 0);
        write(kDpaHold, kAllLanes);
    }
    // The sensor streams and the lane inversion matches the board's wiring, as the board's bring-up leaves them.
    void SetUp() override
    {
        // The base SetUp runs first so the board exists before the sensor and the register window
        // are made on it.
        tcBoardTest::SetUp();
        mSensor = std::make_unique<tcStreamingSensor>(logCategoryTest());
        // 64 words of registers from kBase; read and write offsets are relative to it.
        mWindow = std::make_unique<platform::tcCoreWindow>(platform::sys(), kBase, 64 * 4, logCategoryTest());
        write(kLaneInversion, emu::tcFrameControllerModel::kDefaultWiring);
    }
    void TearDown() override
    {
        // Window and sensor are released in reverse order and before the board they live on is
        // torn down.
        mWindow.reset();
        mSensor.reset();
        tcBoardTest::TearDown();
    }
    std::unique_ptr<tcStreamingSensor> mSensor;
    std::unique_ptr<platform::tcCoreWindow> mWindow;
};

TEST_F(tcFrameControllerModelTest, LinkIsDownUntilEnabledAndTrainedAndDownAgainWhenDisabled)
{
    EXPECT_EQ(read(kCoreId), emu::tcFrameControllerModel::kCoreId);
    EXPECT_EQ(read(kStatus), 0U);
    EXPECT_EQ(read(kDpaLock), 0U);
    write(kControl, kEnable);
    // With the model's default times the PLL locks on the enabling write itself.
    EXPECT_EQ(read(kStatus), kLocked);
    EXPECT_EQ(read(kDpaLock), 0U) << "no lane locks before the reset sequence";
    startTraining();
    EXPECT_EQ(read(kDpaLock), kAllLanes);
    holdLanes();
    EXPECT_EQ(read(kStatus), kLocked | kAligned);
    // The link holds once up: 100 ms later the status is unchanged.
    platform::sys().usleep(100000);
    EXPECT_EQ(read(kStatus), kLocked | kAligned);
    // Disabling drops the PLL, alignment and every lane lock together.
    write(kControl, 0);
    EXPECT_EQ(read(kStatus), 0U);
    EXPECT_EQ(read(kDpaLock), 0U);
}

TEST_F(tcFrameControllerModelTest, SlowStagesComeUpTheirTimesAfterTheWritesThatStartThem)
{
    mBoard.frameController().setPllLockTime(250000);
    mBoard.frameController().setDpaLockTime(30000);
    mBoard.frameController().setAlignTime(200000);
    const std::int64_t start = mBoard.nowUs();
    write(kControl, kEnable);
    // PLL lock takes 250000 us; in 100000 us steps it is first seen after 3 steps, at 300000.
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kLocked) != 0; }, 100000, 200), 3);
    startTraining();
    // Lane lock takes 30000 us; in 10000 us steps it is first seen after 3 steps.
    EXPECT_EQ(waitFor([&] { return read(kDpaLock) == kAllLanes; }, 10000, 200), 3);
    holdLanes();
    // Alignment starts at holdLanes, 330000 us in, and takes 200000 us: 2 steps of 100000.
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kAligned) != 0; }, 100000, 200), 2);
    EXPECT_EQ(mBoard.nowUs() - start, 300000 + 30000 + 200000);
    // Each change is on the timeline at the moment it happened, not at the end of the sleep that saw it.
    EXPECT_EQ(mBoard.timeline().history("PLL_LOCKED"),
              (std::vector<std::pair<std::int64_t, std::uint64_t>>{{start + 250000, 1}}));
    EXPECT_EQ(mBoard.timeline().history("ALIGNED"),
              (std::vector<std::pair<std::int64_t, std::uint64_t>>{{start + 330000 + 200000, 1}}));
}

TEST_F(tcFrameControllerModelTest, FaultsKeepTheirStageDownForTheWholeRetryBudget)
{
    mBoard.frameController().setPllLockTime(emu::tcFrameControllerModel::kNever);
    write(kControl, kEnable);
    // The PLL never locks, so the wait runs out its full budget of 200 steps.
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kLocked) != 0; }, 100000, 200), 200);
    startTraining();
    EXPECT_EQ(read(kDpaLock), 0U) << "no lanes lock without the PLL";
    mBoard.locked([&] { mBoard.frameController().setPllLockTime(0); });

    // Lane 0 is stuck, so after training every lane but lane 0 locks and the wait again runs out.
    mBoard.frameController().setStuckLanes(1U << 0);
    startTraining();
    EXPECT_EQ(waitFor([&] { return read(kDpaLock) == kAllLanes; }, 10000, 200), 200);
    EXPECT_EQ(read(kDpaLock), 0x0FFFFFFEU);
    mBoard.locked([&] { mBoard.frameController().setStuckLanes(0); });
    // Clearing the stuck lane lets it lock without another reset sequence.
    ASSERT_EQ(read(kDpaLock), kAllLanes);

    mBoard.frameController().setAlignTime(emu::tcFrameControllerModel::kNever);
    holdLanes();
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kAligned) != 0; }, 100000, 200), 200);
}

TEST_F(tcFrameControllerModelTest, LanesInResetLoseTheirLock)
{
    write(kControl, kEnable);
    startTraining();
    ASSERT_EQ(read(kDpaLock), kAllLanes);
    // Resetting lanes 0 and 1 (0x3) clears just their locks; the PLL stays locked throughout.
    write(kDpaReset, 0x3);
    EXPECT_EQ(read(kDpaLock), kAllLanes & ~0x3U);
    write(kDpaReset, kAllLanes);
    EXPECT_EQ(read(kDpaLock), 0U);
    EXPECT_EQ(read(kStatus), kLocked);
}

}  // namespace
