// tcPixelShift on the emulated board: its shift register, reset bit and presence check.
#include "gatecores/pixel_shift.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/gatecores_map.h"

namespace
{

namespace pixel_shift_regs = gatecores_map::pixel_shift;

using tcPixelShiftTest = tcBoardTest;

// The expected register values show the amount in the low bits and a right shift adding 0x100:
// right by 3 reads 0x103, left by 1 reads 0x001.
TEST_F(tcPixelShiftTest, DirectionAndAmountShareTheShiftRegister)
{
    tcPixelShift shift(pixel_shift_regs::kBase);
    ASSERT_TRUE(shift.initialized());
    EXPECT_TRUE(shift.setShift(tcPixelShift::eeShiftRight, 3));
    EXPECT_EQ(mBoard.fpga().read32(pixel_shift_regs::kBase + pixel_shift_regs::kShift), 0x103U);
    EXPECT_TRUE(shift.setShift(tcPixelShift::eeShiftLeft, 1));
    EXPECT_EQ(mBoard.fpga().read32(pixel_shift_regs::kBase + pixel_shift_regs::kShift), 0x001U);
    EXPECT_TRUE(shift.setShift(tcPixelShift::eeShiftLeft, 15));
    // A refused amount leaves the register at the last accepted setting, left by 15, which reads
    // 0x00F.
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(shift.setShift(tcPixelShift::eeShiftRight, 16)); }),
              "tcPixelShift: shift of 16 bits refused (0 to 15)\n");
    EXPECT_EQ(mBoard.fpga().read32(pixel_shift_regs::kBase + pixel_shift_regs::kShift), 0x00FU);
}

TEST_F(tcPixelShiftTest, ResetKeepsTheOtherControlBits)
{
    tcPixelShift shift(pixel_shift_regs::kBase);
    // Presetting 0x80 straight into the control register shows that reset changes only bit 0x01:
    // 0x80 becomes 0x81, then 0x80 again.
    mBoard.fpga().write32(pixel_shift_regs::kBase + pixel_shift_regs::kControl, 0x80);
    shift.reset(true);
    EXPECT_EQ(mBoard.fpga().read32(pixel_shift_regs::kBase + pixel_shift_regs::kControl), 0x81U);
    shift.reset(false);
    EXPECT_EQ(mBoard.fpga().read32(pixel_shift_regs::kBase + pixel_shift_regs::kControl), 0x80U);
}

TEST_F(tcPixelShiftTest, CoreThatDoesNotIdentifyItselfIsNotInitialized)
{
    // Zeroing the identification register before construction is enough for initialized() to
    // report false.
    mBoard.fpga().write32(pixel_shift_regs::kBase + pixel_shift_regs::kId, 0);
    EXPECT_FALSE(tcPixelShift(pixel_shift_regs::kBase).initialized());
}

}  // namespace
