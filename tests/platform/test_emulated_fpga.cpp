// The emulated FPGA: /dev/mem mapping rules, identification words, and the frame controller's link bring-up.
#include "board_fixture.h"
#include "core_identities.h"
#include "core_window.h"

#include <fcntl.h>
#include <sys/mman.h>

namespace
{

constexpr std::uint64_t kFrameController = 0xFF212000;
constexpr std::uint32_t kControl = 0x000, kStatus = 0x004, kDpaReset = 0x028, kDpaFifoReset = 0x02C, kDpaHold = 0x030,
                        kDpaLock = 0x034;
constexpr std::uint32_t kEnable = 1U << 31, kLocked = 1, kAligned = 2, kAllLanes = 0x0FFFFFFF;

using tcEmulatedFpgaTest = tcBoardTest;

TEST_F(tcEmulatedFpgaTest, DevMemMapsWholeModelledPagesOnlyAndUnmapsOnlyWhatWasMapped)
{
    platform::tcSystem& system = platform::sys();
    const int memory = system.open("/dev/mem", O_RDWR | O_SYNC);
    ASSERT_GE(memory, 0);
    void* window = system.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0xFF200000ULL);
    ASSERT_NE(window, MAP_FAILED);
    EXPECT_EQ(static_cast<volatile std::uint32_t*>(window)[1], emu::tsCoreAddresses::kSystemIdWord1);
    EXPECT_EQ(system.mmap(4096, PROT_READ, MAP_SHARED, memory, 0xFF200004ULL), MAP_FAILED);  // not page-aligned
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(system.mmap(8192, PROT_READ, MAP_SHARED, memory, 0xFF200000ULL), MAP_FAILED);  // past the window
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(system.mmap(4096, PROT_READ, MAP_PRIVATE, memory, 0xFF200000ULL), MAP_FAILED);
    EXPECT_EQ(system.munmap(window, 8192), -1);
    EXPECT_EQ(system.munmap(window, 4096), 0);
    EXPECT_EQ(system.close(memory), 0);
    EXPECT_EQ(system.open("/dev/mem", O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(tcEmulatedFpgaTest, UnalignedBaseIsMappedFromItsPageWithTheOffsetKept)
{
    tcCoreWindow pll(emu::tsCoreAddresses::kPll + 0x300, 4);
    ASSERT_TRUE(pll.ok());
    EXPECT_EQ(pll.read(0), emu::tsCoreAddresses::kPllStatus);
    ASSERT_EQ(mBoard.fpga().mapCalls().size(), 1U);
    EXPECT_EQ(mBoard.fpga().mapCalls()[0].offset, emu::tsCoreAddresses::kPll);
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
        write(kDpaHold, 0);
        write(kDpaReset, kAllLanes);
        write(kDpaFifoReset, kAllLanes);
        write(kDpaReset, 0);
    }
    void holdLanes()
    {
        write(kDpaFifoReset, 0);
        write(kDpaHold, kAllLanes);
    }
    void SetUp() override
    {
        tcBoardTest::SetUp();
        mWindow = std::make_unique<tcCoreWindow>(kFrameController, 64 * 4);
    }
    void TearDown() override
    {
        mWindow.reset();
        tcBoardTest::TearDown();
    }
    std::unique_ptr<tcCoreWindow> mWindow;
};

TEST_F(tcFrameControllerModelTest, TrainedLinkAnswersEveryStageAtOnce)
{
    EXPECT_EQ(read(0x200), emu::tcFrameControllerModel::kCoreId);
    write(kControl, kEnable);
    EXPECT_EQ(read(kStatus) & kLocked, kLocked);
    startTraining();
    EXPECT_EQ(read(kDpaLock), kAllLanes);
    holdLanes();
    EXPECT_EQ(read(kStatus) & kAligned, kAligned);
    platform::sys().usleep(100000);
    EXPECT_EQ(read(kStatus), kLocked | kAligned);
}

TEST_F(tcFrameControllerModelTest, SlowStagesComeUpAfterTheirVirtualTimes)
{
    mBoard.frameController().setPllLockTime(250000);
    mBoard.frameController().setDpaLockTime(30000);
    mBoard.frameController().setAlignTime(200000);
    write(kControl, kEnable);
    // The model first sees the enable at the first sleep's end: locked 250 ms after that.
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kLocked) != 0; }, 100000, 200), 4);
    // The lanes, neither in reset nor held, started training at that same settle (a reset pulse between two
    // settles is not seen), so they lock 30 ms after the PLL.
    startTraining();
    EXPECT_EQ(waitFor([&] { return read(kDpaLock) == kAllLanes; }, 10000, 200), 3);
    holdLanes();
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kAligned) != 0; }, 100000, 200), 3);
    EXPECT_EQ(mBoard.nowUs(), 400000 + 30000 + 300000);
}

TEST_F(tcFrameControllerModelTest, FaultsKeepTheirStageDownForTheWholeRetryBudget)
{
    mBoard.frameController().setPllLockTime(emu::tcFrameControllerModel::kNever);
    write(kControl, kEnable);
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kLocked) != 0; }, 100000, 200), 200);
    EXPECT_EQ(mBoard.nowUs(), 20000000);  // 20 s of virtual time
    EXPECT_EQ(read(kDpaLock), 0U);        // no lanes lock without the PLL
    mBoard.frameController().setPllLockTime(0);

    mBoard.frameController().setStuckLanes(1U << 0);
    startTraining();
    EXPECT_EQ(waitFor([&] { return read(kDpaLock) == kAllLanes; }, 10000, 200), 200);
    EXPECT_EQ(read(kDpaLock), 0x0FFFFFFEU);
    mBoard.frameController().setStuckLanes(0);

    mBoard.frameController().setAlignTime(emu::tcFrameControllerModel::kNever);
    platform::sys().usleep(10000);
    ASSERT_EQ(read(kDpaLock), kAllLanes);
    holdLanes();
    EXPECT_EQ(waitFor([&] { return (read(kStatus) & kAligned) != 0; }, 100000, 200), 200);
}

TEST_F(tcFrameControllerModelTest, LanesInResetLoseTheirLock)
{
    write(kControl, kEnable);
    write(kDpaReset, kAllLanes);
    platform::sys().usleep(1000);
    EXPECT_EQ(read(kDpaLock), 0U);
    EXPECT_EQ(read(kStatus), kLocked);
}

}  // namespace
