// tcCanon120FrameCtrl::enableCore on the emulated link: progress lines, tries, sleeps on virtual time, results.
#include "tests/fpga/frame_ctrl_fixture.h"

#include "emulator/frame_controller_model.h"
#include "tests/platform/streaming_sensor.h"

#include <sstream>

namespace
{

// Defines the category that logCategoryTest returns, which is handed to the streaming sensor
// below.
LOG_DEFINE_CATEGORY(Test)

using namespace frame_ctrl_map;
using tsResult = RozEdarur::tsFpgaResult;

// Every stage gives up after this many tries. The failing cases' times are tries times the stage's
// sleep: 100 ms for the PLL and alignment, 10 ms for the DPA lock.
constexpr int kTries = 200;

// The progress lines that a stage which never passes prints.
std::string pllTries()
{
    std::ostringstream out;
    for (int n = 0; n < kTries; ++n)
    {
        out << "Locked 0\n tries: " << n << "\n";
    }
    return out.str();
}

// aLock is the lock word as the core prints it, in hex without a prefix.
std::string dpaTries(const char* aLock)
{
    std::ostringstream out;
    for (int n = 0; n < kTries; ++n)
    {
        out << "DPA Lock: " << aLock << " tries: " << n << "\n";
    }
    return out.str();
}

std::string alignTries()
{
    std::ostringstream out;
    for (int n = 0; n < kTries; ++n)
    {
        out << "Deserializer Status:   Not Aligned tries: " << n << "\n";
    }
    return out.str();
}

// One bring-up scenario. fault configures the model before the enable, out and err are the exact
// captured texts, elapsedUs is the virtual time consumed, and the last three fields are the DPA
// registers expected afterwards.
struct tsBringUpCase
{
    const char* name;
    std::function<void(emu::tcFrameControllerModel&)> fault;
    tsResult::teStage result;
    std::string out;
    std::string err;
    std::int64_t elapsedUs;
    std::uint32_t dpaReset;
    std::uint32_t dpaFifoReset;
    std::uint32_t dpaHold;
};

class tcLinkBringUpTest : public tcFrameCtrlTest, public ::testing::WithParamInterface<tsBringUpCase>
{
};

TEST_P(tcLinkBringUpTest, PrintsItsProgressAndLeavesTheCoreEnabled)
{
    const tsBringUpCase& c = GetParam();
    const tcStreamingSensor sensor(logCategoryTest());
    // The inversions that the board's lane wiring needs, as the board programs them before the bring-up.
    core().setLaneInversion(emu::tcFrameControllerModel::kDefaultWiring);
    const std::int64_t start = mBoard.nowUs();
    c.fault(mBoard.frameController());
    // Other control bits and a raised DPA reset are preset. The checks then show that the enable
    // bit is ORed in without clearing bits 0 and 2, and show whether the DPA reset was released.
    setReg(kControl, 0x00000005);
    setReg(kDpaReset, 0x00000001);
    tsResult result = tsResult::done();
    std::string out;
    // stdout is captured inside the stderr capture, so one call yields both streams separately.
    const std::string err = stderrOf([&] { out = stdoutOf([&] { result = core().enableCore(true); }); });
    EXPECT_EQ(result.stage, c.result);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(mBoard.nowUs() - start, c.elapsedUs);
    EXPECT_EQ(reg(kControl), kEnable | 0x00000005);
    EXPECT_EQ(reg(kDpaReset), c.dpaReset);
    EXPECT_EQ(reg(kDpaFifoReset), c.dpaFifoReset);
    EXPECT_EQ(reg(kDpaHold), c.dpaHold);
}

// When a stage passes at its first check nothing sleeps, so UpAtOnce takes 0 µs. When the PLL
// never locks, DPA reset stays 1 and the later registers stay 0, so the later stages' register
// writes never happen. SlowStages totals two 100 ms PLL sleeps, two 10 ms DPA sleeps and one 100
// ms alignment sleep. A stuck lane 0 gives the lock word ffffffe, leaves the FIFOs in reset and
// holds no lane.
INSTANTIATE_TEST_SUITE_P(
    Links, tcLinkBringUpTest,
    ::testing::Values(
        tsBringUpCase{"UpAtOnce", [](emu::tcFrameControllerModel&) {}, tsResult::eeDone,
                      " Locked 1\nDPA Lock: fffffff\n Aligned 1\n", "", 0, 0, 0, kAllLanes},
        tsBringUpCase{"PllNeverLocks", [](emu::tcFrameControllerModel& m) { m.setPllLockTime(m.kNever); },
                      tsResult::eePllNotLocked, pllTries() + " Locked 0\n", "PLL failed to lock\n", kTries * 100000LL,
                      1, 0, 0},
        // The PLL locks 150 ms after the enable write: seen at the second 100 ms retry. The lanes train from
        // the DPA reset release and lock 15 ms later; alignment comes 50 ms after the hold.
        tsBringUpCase{"SlowStages",
                      [](emu::tcFrameControllerModel& m)
                      {
                          m.setPllLockTime(150000);
                          m.setDpaLockTime(15000);
                          m.setAlignTime(50000);
                      },
                      tsResult::eeDone,
                      "Locked 0\n tries: 0\nLocked 0\n tries: 1\n Locked 1\n"
                      "DPA Lock: 0 tries: 0\nDPA Lock: 0 tries: 1\nDPA Lock: fffffff\n"
                      "Deserializer Status:   Not Aligned tries: 0\n Aligned 1\n",
                      "", 200000 + 20000 + 100000, 0, 0, kAllLanes},
        tsBringUpCase{"DpaStuck", [](emu::tcFrameControllerModel& m) { m.setStuckLanes(0x1); },
                      tsResult::eeDpaNotLocked, " Locked 1\n" + dpaTries("ffffffe") + "DPA Lock: ffffffe\n",
                      "DPA failed to lock\n", kTries * 10000LL, 0, kAllLanes, 0},
        tsBringUpCase{"AlignmentFails", [](emu::tcFrameControllerModel& m) { m.setAlignTime(m.kNever); },
                      tsResult::eeWordsNotAligned, " Locked 1\nDPA Lock: fffffff\n" + alignTries() + " Aligned 0\n",
                      "Not Aligned\n", kTries * 100000LL, 0, 0, kAllLanes}),
    [](const ::testing::TestParamInfo<tsBringUpCase>& aInfo) { return aInfo.param.name; });

// result is preset to a failure, so the Done seen afterwards must come from enableCore(false)
// itself. A virtual time of 0 shows that disabling never sleeps, and the unchanged hold word shows
// it leaves the lanes alone.
TEST_F(tcFrameCtrlTest, DisablingClearsOnlyTheEnableBitAndPrintsNothing)
{
    setReg(kControl, kEnable | 0x00000005);
    setReg(kDpaHold, kAllLanes);
    tsResult result{tsResult::eePllNotLocked, 0};
    const std::string out = stdoutOf([&] { result = core().enableCore(false); });
    EXPECT_EQ(result.stage, tsResult::eeDone);
    EXPECT_EQ(out, "");
    EXPECT_EQ(reg(kControl), 0x00000005U);
    EXPECT_EQ(reg(kDpaHold), kAllLanes);
    EXPECT_EQ(mBoard.nowUs(), 0);
}

// Disabling from an all-zero control word writes nothing new, and still reports Done.
TEST_F(tcFrameCtrlTest, DisablingACoreNeverEnabledIsDone)
{
    const std::string out = stdoutOf([&] { EXPECT_TRUE(core().enableCore(false).isDone()); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(reg(kControl), 0U);
}

}  // namespace
