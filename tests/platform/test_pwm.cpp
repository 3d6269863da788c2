// tcPwm on the emulated board: its /dev/mem window, period and duty in core cycles, and the UIO interrupt.
#include "gatecores/pwm.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/gatecores_map.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace
{

using namespace std::chrono_literals;
namespace pwm_regs = gatecores_map::pwm;

class tcPwmTest : public tcBoardTest
{
protected:
    std::uint32_t reg(std::uint32_t aOffset) { return mBoard.fpga().read32(pwm_regs::kBase + aOffset); }
};

TEST_F(tcPwmTest, MapsOnePageOfDevMemAtItsBaseAndUnmapsExactlyThat)
{
    {
        tcPwm pwm(pwm_regs::kBase, 45.0, "/dev/uio1");
        EXPECT_TRUE(pwm.initialized());
        ASSERT_EQ(mBoard.fpga().mappings().size(), 1U);
        EXPECT_EQ(mBoard.fpga().mappings()[0].offset, pwm_regs::kBase);
        EXPECT_EQ(mBoard.fpga().mappings()[0].length, 4096U);
        EXPECT_EQ(mBoard.openDescriptors(), 1);  // the UIO device; /dev/mem is closed after mapping
    }
    EXPECT_TRUE(mBoard.fpga().mappings().empty());
    EXPECT_EQ(mBoard.openDescriptors(), 0);
}

TEST_F(tcPwmTest, CoreIsNotInitializedWhenAnyResourceFails)
{
    struct tsCase
    {
        emu::teCall call;
        const char* path;
        int error;
        const char* message;
    };
    const tsCase cases[] = {
        {emu::teCall::eeOpen, "/dev/mem", EACCES, "/dev/mem: Permission denied\n"},
        {emu::teCall::eeMmap, "/dev/mem", ENOMEM,
         "mmap: Cannot allocate memory\ntcCoreWindow: 0xff211000, 4096 bytes of /dev/mem not mapped\n"},
        {emu::teCall::eeOpen, "/dev/uio1", ENOENT, "/dev/uio1: No such file or directory\n"},
    };
    for (const tsCase& c : cases)
    {
        mBoard.failCall(c.call, c.path, c.error);
        std::unique_ptr<tcPwm> pwm;
        EXPECT_EQ(stderrOf([&] { pwm = std::make_unique<tcPwm>(pwm_regs::kBase, 45.0, "/dev/uio1"); }), c.message);
        EXPECT_FALSE(pwm->initialized()) << c.message;
        pwm->enableCore(true);  // refused silently by the unmapped window, or done: never a crash
    }
    std::unique_ptr<tcPwm> absent;  // no core answers at that address
    EXPECT_EQ(stderrOf([&] { absent = std::make_unique<tcPwm>(0xFF2A0000, 45.0, "/dev/uio1"); }),
              "mmap: No such device or address\ntcCoreWindow: 0xff2a0000, 4096 bytes of /dev/mem not mapped\n");
    EXPECT_FALSE(absent->initialized());
    EXPECT_EQ(mBoard.openDescriptors(), 1);
}

TEST_F(tcPwmTest, PeriodAndDutyAreCoreClockCycles)
{
    tcPwm pwm(pwm_regs::kBase, 45.0, "/dev/uio1");
    pwm.setPeriodTime(106713us);
    pwm.setDutyTime(1us);
    pwm.setInvertPulse(true);
    EXPECT_EQ(reg(pwm_regs::kPeriod), 4802085U);
    EXPECT_EQ(reg(pwm_regs::kDuty), 45U);
    EXPECT_EQ(reg(pwm_regs::kControl), pwm_regs::kInvertPulse);
    pwm.setInvertPulse(false);
    pwm.enableCore(true);
    EXPECT_EQ(reg(pwm_regs::kControl), pwm_regs::kEnable);
}

TEST_F(tcPwmTest, TimesTheCoreCannotHoldThrowAndChangeNothing)
{
    tcPwm pwm(pwm_regs::kBase, 45.0, "/dev/uio1");
    pwm.setPeriodTime(1000us);
    pwm.setDutyTime(10us);
    const std::chrono::microseconds longestPeriod{static_cast<long long>(4294967295.0 / 45.0)};
    pwm.setPeriodTime(longestPeriod);
    pwm.setPeriodTime(1000us);
    struct tsCase
    {
        bool period;
        std::chrono::microseconds time;
    };
    for (const tsCase& c : {tsCase{true, 0us}, tsCase{true, -5us}, tsCase{true, longestPeriod + 1us},
                            tsCase{true, 10us}, tsCase{false, 1000us}, tsCase{false, -1us}, tsCase{false, 2000us}})
    {
        EXPECT_THROW(c.period ? pwm.setPeriodTime(c.time) : pwm.setDutyTime(c.time), std::runtime_error)
            << (c.period ? "period " : "duty ") << c.time.count();
        EXPECT_EQ(reg(pwm_regs::kPeriod), 45000U);
        EXPECT_EQ(reg(pwm_regs::kDuty), 450U);
    }
}

TEST_F(tcPwmTest, InterruptComesAtThePeriodEdgeOnVirtualTime)
{
    tcPwm pwm(pwm_regs::kBase, 45.0, "/dev/uio1");
    pwm.setPeriodTime(100000us);
    pwm.setDutyTime(1us);
    pwm.enableInterrupts(true, true);
    EXPECT_EQ(pwm.waitForInterrupt(0us), 0);  // nothing pending, no time passes
    EXPECT_EQ(mBoard.nowUs(), 0);

    pwm.enableCore(true);
    EXPECT_EQ(pwm.waitForInterrupt(50000us), 0);  // the first period ends at 100 ms
    EXPECT_EQ(mBoard.nowUs(), 50000);
    EXPECT_EQ(pwm.waitForInterrupt(100100us), 1);
    EXPECT_EQ(mBoard.nowUs(), 100000);
    EXPECT_EQ(reg(pwm_regs::kStatus) & pwm_regs::kPeriodEnd, 0U);  // acknowledged in the core
    EXPECT_EQ(pwm.waitForInterrupt(200000us), 1);                  // the line was enabled again
    EXPECT_EQ(mBoard.nowUs(), 200000);

    pwm.enableCore(false);
    EXPECT_EQ(pwm.waitForInterrupt(300000us), 0);
    EXPECT_EQ(mBoard.nowUs(), 500000);
    EXPECT_EQ(mBoard.pwm().periods(), 2U);
}

TEST_F(tcPwmTest, NoInterruptWithTheCoreOrTheLineDisabled)
{
    tcPwm pwm(pwm_regs::kBase, 45.0, "/dev/uio1");
    pwm.setPeriodTime(1000us);
    pwm.enableCore(true);
    pwm.enableInterrupts(false, true);
    EXPECT_EQ(pwm.waitForInterrupt(10000us), 0);
    pwm.enableInterrupts(true, false);
    EXPECT_EQ(pwm.waitForInterrupt(10000us), 0);
    EXPECT_EQ(mBoard.nowUs(), 20000);
    EXPECT_GE(mBoard.pwm().periods(), 19U);
    mBoard.failCall(emu::teCall::eePoll, "/dev/uio1", EIO);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(pwm.waitForInterrupt(1000us), -1); }), "/dev/uio1: Input/output error\n");
}

TEST_F(tcPwmTest, SignalDuringTheWaitIsNoFailure)
{
    // The framework may install signal handlers: an interrupted poll waits on for the time left.
    tcPwm pwm(pwm_regs::kBase, 45.0, "/dev/uio1");
    pwm.setPeriodTime(1000us);
    pwm.setDutyTime(1us);
    pwm.enableInterrupts(true, true);
    pwm.enableCore(true);
    mBoard.failCall(emu::teCall::eePoll, "/dev/uio1", EINTR);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(pwm.waitForInterrupt(2000us), 1); }), "");
    EXPECT_EQ(mBoard.nowUs(), 1000);
}

TEST_F(tcPwmTest, PeriodEndLeftFromAnEarlierRunDoesNotCutTheFirstPeriodShort)
{
    tcPwm pwm(pwm_regs::kBase, 45.0, "/dev/uio1");
    pwm.setPeriodTime(10000us);
    pwm.setDutyTime(1us);
    // A free-running capture: period ends set the status, and nobody acknowledges them.
    pwm.enableInterrupts(true, true);
    pwm.enableCore(true);
    mBoard.advance(35000);
    pwm.enableCore(false);
    ASSERT_NE(reg(pwm_regs::kStatus) & pwm_regs::kPeriodEnd, 0U);

    // The next capture's start, as the board runs it: the interrupt is status AND enable. The drain takes the
    // event the earlier run left in the UIO device.
    pwm.enableInterrupts(true, true);
    pwm.waitForInterrupt(0us);
    const std::int64_t started = mBoard.nowUs();
    pwm.enableCore(true);
    EXPECT_EQ(pwm.waitForInterrupt(20000us), 1);
    EXPECT_EQ(mBoard.nowUs() - started, 10000) << "a stale interrupt ended the wait before the first period did";
    // The acknowledgement has landed in the core before the line is enabled again: the next one is a period on.
    EXPECT_EQ(pwm.waitForInterrupt(20000us), 1);
    EXPECT_EQ(mBoard.nowUs() - started, 20000) << "the status clear was still posted when the line came back";
}

TEST_F(tcPwmTest, InterruptDeviceIsFoundByItsNameInSysfs)
{
    struct tsCase
    {
        int number;  // the PWM's UIO number as probed; negative: no UIO device
        const char* warning;
    };
    const tsCase cases[] = {
        {0, ""},
        {emu::tcEmulatedBoard::kPwmUioNumber, ""},
        {-1, "tcPwm: no UIO device named \"pwm\" in /sys/class/uio (is uio_pdrv_genirq loaded with of_id set to "
             "the core's compatible?): waiting on /dev/uio1\n/dev/uio1: No such file or directory\n"},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.number);
        mBoard.setPwmUio(c.number);
        std::unique_ptr<tcPwm> pwm;
        EXPECT_EQ(stderrOf([&] { pwm = std::make_unique<tcPwm>(pwm_regs::kBase, 45.0, "/dev/uio1"); }), c.warning);
        EXPECT_EQ(pwm->initialized(), c.number >= 0);
        if (c.number < 0)
        {
            continue;
        }
        // Found in order uio0, uio1, ...: the number is the one the kernel gave, not the default path's.
        pwm->setPeriodTime(1000us);
        pwm->enableInterrupts(true, true);
        pwm->enableCore(true);
        const std::int64_t started = mBoard.nowUs();
        EXPECT_EQ(pwm->waitForInterrupt(5000us), 1);
        EXPECT_LE(mBoard.nowUs() - started, 1000);
        pwm->enableCore(false);
    }
}

}  // namespace
