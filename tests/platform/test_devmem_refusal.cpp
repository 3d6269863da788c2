// The core window's message on a refusal of strict /dev/mem: the reason and the fix, told from /proc/iomem.
#include "sys/core_window.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/gatecores_map.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace
{

// Defines the logCategoryRefusalTest() that the window is given below.
LOG_DEFINE_CATEGORY(RefusalTest)

struct tsRefusalCase
{
    const char* what;
    // Sets up the emulated board's kernel before the window is made, so the refusal and
    // /proc/iomem are as the case needs them.
    std::function<void(emu::tcEmulatedBoard&)> kernel;
    const char* message;  // what follows "...not mapped: "
};

// Lets gtest print a case by its name rather than as the raw bytes of the struct.
void PrintTo(const tsRefusalCase& aCase, std::ostream* aOut) { *aOut << aCase.what; }

class tcRefusalTest : public tcBoardTest, public ::testing::WithParamInterface<tsRefusalCase>
{
};

TEST_P(tcRefusalTest, NamesTheKernelsReasonAndTheFix)
{
    GetParam().kernel(mBoard);
    // The window is made and destroyed inside the lambda, so all it writes to stderr while being
    // made is captured: the failing mmap's own line, then the window's message naming the base
    // address and length.
    const std::string said = stderrOf(
        [] { platform::tcCoreWindow(platform::sys(), gatecores_map::pwm::kBase, 4096, logCategoryRefusalTest()); });
    EXPECT_EQ(said, std::string("mmap: Operation not permitted\ntcCoreWindow: 0xff211000, 4096 bytes of /dev/mem not "
                                "mapped: ") +
                        GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    StrictDevMem, tcRefusalTest,
    ::testing::Values(
        tsRefusalCase{"SystemRam",
                      [](emu::tcEmulatedBoard& aBoard) { aBoard.fpga().addSystemRam(0xff200000, 0x20000); },
                      "the kernel owns the range as system RAM and its strict /dev/mem refuses it even to root; set it "
                      "aside in the device tree (reserved-memory, no-map)"},
        tsRefusalCase{"ClaimedByADriver", [](emu::tcEmulatedBoard& aBoard)
                      { aBoard.fpga().addClaimedRange(0xff211000, 0x1000, "ff211000.pwm"); },
                      "a kernel driver has claimed the range (\"ff211000.pwm\" in /proc/iomem) and strict /dev/mem "
                      "(IO_STRICT_DEVMEM) refuses claimed ranges even to root; leave the range out of that driver's "
                      "device-tree node, or boot with iomem=relaxed"},
        // /proc/iomem unreadable: both reasons, each with its fix.
        tsRefusalCase{"WithoutIomem",
                      [](emu::tcEmulatedBoard& aBoard)
                      {
                          aBoard.fpga().addClaimedRange(0xff211000, 0x1000, "ff211000.pwm");
                          // With /proc/iomem failing to open, the window cannot tell RAM from a
                          // claimed range, so its message gives both reasons with the remedy for
                          // each.
                          aBoard.failCall(emu::teCall::eeOpen, "/proc/iomem", ENOENT);
                      },
                      "strict /dev/mem refuses it even to root: system RAM (set it aside in the device tree: "
                      "reserved-memory, no-map) or a range a kernel driver has claimed (leave it out of that driver's "
                      "node, or boot with iomem=relaxed); /proc/iomem says which"}),
    [](const ::testing::TestParamInfo<tsRefusalCase>& aCase) { return std::string(aCase.param.what); });

}  // namespace
