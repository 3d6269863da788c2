// tcCanon120FrameCtrl register accessors: what each writes and reads, with the masks of each register.
#include "tests/fpga/frame_ctrl_fixture.h"

#include <cerrno>
#include <iostream>

namespace
{

using namespace frame_ctrl_map;
using tcCore = RozEdarur::tcCanon120FrameCtrl;

// One setter case. name becomes the test name, set calls a single setter on the core, and written
// is the word expected at offset afterwards.
struct tsSetCase
{
    const char* name;
    std::function<void(tcCore&)> set;
    std::uint32_t offset;
    std::uint32_t written;
};

class tcFrameCtrlSetTest : public tcFrameCtrlTest, public ::testing::WithParamInterface<tsSetCase>
{
};

TEST_P(tcFrameCtrlSetTest, WritesTheRegisterWithItsMask)
{
    // The 0xDEADBEEF preset shows that each setter writes the whole word instead of merging with
    // the old contents. LaneInversion, for example, ends as 0x0FFFFFFF, with the preset's top
    // nibble gone.
    setReg(GetParam().offset, 0xDEADBEEF);
    GetParam().set(core());
    EXPECT_EQ(reg(GetParam().offset), GetParam().written);
}

// The two-field setters pack their first field into the high half-word and their second into the
// low half-word. For example, {9184, 13280} is 0x23E0 and 0x33E0, so the word is 0x23E033E0, and
// {33, 132} gives 0x00210084. Lane inversion, DPA reset and DPA hold drop the top four bits on
// write. The DPA FIFO reset keeps only bit 0 of 0xF0000001. The IRQ, fault, sync, timestamp and
// bias registers take the value whole.
INSTANTIATE_TEST_SUITE_P(
    Setters, tcFrameCtrlSetTest,
    ::testing::Values(
        tsSetCase{"LaneInversion", [](tcCore& c) { c.setLaneInversion(0xFFFFFFFF); }, kLaneInversion, 0x0FFFFFFF},
        tsSetCase{"ClearIrqFlags", [](tcCore& c) { c.clearIrqFlags(0x80000001); }, kIrqFlags, 0x80000001},
        tsSetCase{"IrqMask", [](tcCore& c) { c.setIrqMask(0xF000000F); }, kIrqMask, 0xF000000F},
        tsSetCase{"RoiResCnt", [](tcCore& c) { c.setRoiResCntConfig({9184, 13280}); }, kResolution, 0x23E033E0},
        tsSetCase{"BlankOffset", [](tcCore& c) { c.setBlankOffsetConfig({33, 132}); }, kBlankOffset, 0x00210084},
        tsSetCase{"ClearWriteFaults", [](tcCore& c) { c.clearWriteFaults(0x90000003); }, kWriteFaults, 0x90000003},
        tsSetCase{"RoiOrigin", [](tcCore& c) { c.setRoiConfig({8, 16}); }, kRoiOrigin, 0x00080010},
        tsSetCase{"DPAReset", [](tcCore& c) { c.setDPAReset(0xFFFFFFFF); }, kDpaReset, 0x0FFFFFFF},
        tsSetCase{"DPAFifoReset", [](tcCore& c) { c.setDPAFifoReset(0xF0000001); }, kDpaFifoReset, 0x00000001},
        tsSetCase{"DPAHold", [](tcCore& c) { c.setDPAHold(0xFFFFFFFF); }, kDpaHold, 0x0FFFFFFF},
        tsSetCase{"IndexSync", [](tcCore& c) { c.setIndexSync(0xF1234567); }, kIndexSync, 0xF1234567},
        tsSetCase{"FrameTimestamp", [](tcCore& c) { c.setFrameTimestamp(0x89ABCDEF); }, kFrameTimestamp, 0x89ABCDEF},
        tsSetCase{"BiasSubtract", [](tcCore& c) { c.setBiasSubtract(0x80000190); }, kBiasSubtract, 0x80000190}),
    [](const ::testing::TestParamInfo<tsSetCase>& aInfo) { return aInfo.param.name; });

// One reader case. stored is put into the register behind the core, and expected is what the
// accessor must return for it.
struct tsReadCase
{
    const char* name;
    std::function<std::uint32_t(tcCore&)> read;
    std::uint32_t offset;
    std::uint32_t stored;
    std::uint32_t expected;
};

class tcFrameCtrlReadTest : public tcFrameCtrlTest, public ::testing::WithParamInterface<tsReadCase>
{
};

TEST_P(tcFrameCtrlReadTest, ReadsTheRegisterWithItsMask)
{
    setReg(GetParam().offset, GetParam().stored);
    EXPECT_EQ(GetParam().read(core()), GetParam().expected);
}

// Masks differ between write and read. Lane inversion and DPA hold are masked when written but
// read back whole. DPA reset, DPA FIFO reset and DPA lock drop their top four bits when read.
// readCoreEnabled returns bit 31 alone, so 0x80000000 reads 1 and 0x7FFFFFFF, with every other bit
// set, reads 0.
INSTANTIATE_TEST_SUITE_P(
    Readers, tcFrameCtrlReadTest,
    ::testing::Values(
        tsReadCase{"CoreEnabled", [](tcCore& c) -> std::uint32_t { return c.readCoreEnabled(); }, kControl, 0x80000000,
                   1},
        tsReadCase{"CoreDisabled", [](tcCore& c) -> std::uint32_t { return c.readCoreEnabled(); }, kControl, 0x7FFFFFFF,
                   0},
        tsReadCase{"LaneInversionUnmasked", [](tcCore& c) { return c.readLaneInversion(); }, kLaneInversion, 0xF0000001,
                   0xF0000001},
        tsReadCase{"IrqFlags", [](tcCore& c) { return c.readIrqFlags(); }, kIrqFlags, 0x00000005, 0x00000005},
        tsReadCase{"IrqMask", [](tcCore& c) { return c.readIrqMask(); }, kIrqMask, 0x0000000A, 0x0000000A},
        tsReadCase{"WriteFaults", [](tcCore& c) { return c.readWriteFaults(); }, kWriteFaults, 0x80000002, 0x80000002},
        tsReadCase{"DPAResetMasked", [](tcCore& c) { return c.readDPAReset(); }, kDpaReset, 0xFFFFFFFF, 0x0FFFFFFF},
        tsReadCase{"DPAFifoResetMasked", [](tcCore& c) { return c.readDPAFifoReset(); }, kDpaFifoReset, 0xF0000010,
                   0x00000010},
        tsReadCase{"DPAHoldUnmasked", [](tcCore& c) { return c.readDPAHold(); }, kDpaHold, 0xFFFFFFFF, 0xFFFFFFFF},
        tsReadCase{"DPALockMasked", [](tcCore& c) { return c.readDPALock(); }, kDpaLock, 0xFFFFFFFE, 0x0FFFFFFE},
        tsReadCase{"BiasSubtract", [](tcCore& c) { return c.readBiasSubtract(); }, kBiasSubtract, 0x800007FF,
                   0x800007FF},
        tsReadCase{"CoreId", [](tcCore& c) { return c.readCoreId(); }, kCoreId, 0x46430078, 0x46430078},
        tsReadCase{"CoreRev", [](tcCore& c) { return c.readCoreRev(); }, kCoreRev, 0x00010002, 0x00010002},
        tsReadCase{"CoreCaps", [](tcCore& c) { return c.readCoreCaps(); }, kCoreCaps, 28, 28}),
    [](const ::testing::TestParamInfo<tsReadCase>& aInfo) { return aInfo.param.name; });

// Bit 1 of the status word is aligned and bit 0 is locked. Each pattern sets one bit, so a swapped
// decode would fail both halves.
TEST_F(tcFrameCtrlTest, StatusFlagsComeFromTheirOwnBits)
{
    setReg(kStatus, 0x2);
    EXPECT_TRUE(core().readStatus().aligned);
    EXPECT_FALSE(core().readStatus().locked);
    setReg(kStatus, 0x1);
    EXPECT_FALSE(core().readStatus().aligned);
    EXPECT_TRUE(core().readStatus().locked);
}

// Here the packing is checked through the core's own readers rather than raw words. Height,
// vertical and y come back from the high half, and width, horizontal and x from the low half.
TEST_F(tcFrameCtrlTest, HalfWordRegistersReadBackAsWritten)
{
    core().setRoiResCntConfig({9184, 13280});
    core().setBlankOffsetConfig({33, 132});
    core().setRoiConfig({8, 16});
    EXPECT_EQ(core().readRoiResCntConfig().height, 9184);
    EXPECT_EQ(core().readRoiResCntConfig().width, 13280);
    EXPECT_EQ(core().readBlankOffsetConfig().vertical, 33);
    EXPECT_EQ(core().readBlankOffsetConfig().horizontal, 132);
    EXPECT_EQ(core().readRoiConfig().y, 8);
    EXPECT_EQ(core().readRoiConfig().x, 16);
}

// A 64-register core still gets one whole 4096-byte page mapped from kBase, so registers anywhere
// in that page, the identification registers included, are reachable.
TEST_F(tcFrameCtrlTest, WindowCoversTheIdentificationRegistersOfItsPage)
{
    EXPECT_TRUE(core().initialized());
    ASSERT_EQ(mBoard.fpga().mapCalls().size(), 1U);
    EXPECT_EQ(mBoard.fpga().mapCalls()[0].offset, kBase);
    EXPECT_EQ(mBoard.fpga().mapCalls()[0].length, 4096U);
}

TEST_F(tcFrameCtrlTest, UnopenableDevMemLeavesTheCoreUninitialized)
{
    mBoard.failCall(emu::teCall::eeOpen, "/dev/mem", EACCES);
    // The core is built inside the lambda as a temporary, so its construction-time error is
    // captured, and it is destroyed before capture ends.
    const std::string errors = stderrOf([] { EXPECT_FALSE(RozEdarur::tcCanon120FrameCtrl(kBase).initialized()); });
    EXPECT_EQ(errors, "/dev/mem: Permission denied\n");
}

// Core ID, revision and capabilities are not set here, so the dump shows what the emulated board
// holds at start.
TEST_F(tcFrameCtrlTest, DumpShowsEighteenLinesThroughTheAccessors)
{
    core().setRoiResCntConfig({9184, 13280});
    core().setBlankOffsetConfig({33, 48});
    core().setRoiConfig({8, 16});
    // Set behind the model's back, after the writes it reacts to, so that the dump shows exactly these.
    setReg(kStatus, 0x00000003);
    setReg(kControl, 0x80000000);
    setReg(kLaneInversion, 0x0000000F);
    setReg(kIrqFlags, 0x00000003);
    setReg(kIrqMask, 0x000000F0);
    setReg(kDpaReset, 0xF0000001);
    setReg(kDpaFifoReset, 0xF0000002);
    setReg(kDpaHold, 0xFFFFFFFF);
    setReg(kDpaLock, 0xFFFFFFFF);
    setReg(kWriteFaults, 0x00000004);
    setReg(kBiasSubtract, 0x80000190);
    const std::string dump = stdoutOf([this] { core().dumpRegisters(); });
    // Each line goes through the same accessor the reader tests use, so masks apply. DPA reset
    // 0xF0000001 prints 0x1, DPA FIFO reset 0xF0000002 prints 0x2 and DPA lock 0xFFFFFFFF prints
    // 0xfffffff, while DPA hold prints unmasked. The ROI line prints x before y, although y is
    // stored in the high half.
    EXPECT_EQ(dump, "FPGA register dump\n"
                    "Core enabled:\t1\n"
                    "Core ID:\t0x46430078\n"
                    "Core Rev:\t0x10002\n"
                    "Core Caps:\t0x1c\n"
                    "Status: Aligned 1 Locked 1\n"
                    "Lane Inversion:\t0xf\n"
                    "Irq Flags:\t0x3\n"
                    "Irq Mask:\t0xf0\n"
                    "Roi Res Cnt Cfg:\tH: 9184 W: 13280\n"
                    "Blank Cfg:\tV: 33 H: 48\n"
                    "ROI Cfg:\tx: 16 y: 8\n"
                    "DPA Reset:\t0x1\n"
                    "DPA Fifo Reset:\t0x2\n"
                    "DPA Hold:\t0xffffffff\n"
                    "DPA Lock:\t0xfffffff\n"
                    "Write Faults:\t0x4\n"
                    "Bias Subtract:\t0x80000190\n");
    // The dump's hexadecimal stays in its own lines: the process's standard output is left decimal.
    EXPECT_EQ(std::cout.flags() & std::ios::basefield, std::ios::dec);
}

}  // namespace
