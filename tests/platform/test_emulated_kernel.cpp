// The emulated board's kernel: what Debian's kernel and the board's device tree do to the programs, so that a
// driver that would stop or misbehave on the real board does so here first.
#include "boardio/gpio.h"
#include "emulator/core_identities.h"
#include "emulator/virtual_clock.h"
#include "tests/board/board_map.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/gatecores_map.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/spi/spidev.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

// I2C_SLAVE takes the address as the argument's value, not as a pointer to it; this passes the
// number through the void* parameter.
void* selectAddress(int aAddress) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(aAddress)); }

class tcEmulatedKernelTest : public tcBoardTest
{
protected:
    int open(const char* apPath, int aFlags = O_RDWR) { return mBoard.open(apPath, aFlags); }
    // One read of at most 64 bytes; a failed or empty read yields an empty string.
    std::string read(const char* apPath)
    {
        const int descriptor = open(apPath, O_RDONLY);
        EXPECT_GE(descriptor, 0) << apPath;
        std::array<char, 64> text{};
        const ssize_t length = mBoard.read(descriptor, text.data(), text.size());
        mBoard.close(descriptor);
        return std::string(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    }
};

TEST_F(tcEmulatedKernelTest, AddressClaimedByAKernelDriverIsBusyUnlessForced)
{
    mBoard.claimI2cAddress(0x49);
    const int bus = open("/dev/i2c-1");
    // errno is cleared first so the EBUSY check cannot pass on a value left by an earlier call.
    errno = 0;
    EXPECT_EQ(mBoard.ioctl(bus, I2C_SLAVE, selectAddress(0x49)), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(mBoard.ioctl(bus, I2C_SLAVE, selectAddress(0x4A)), 0);  // others stay free
    // I2C_SLAVE_FORCE selects the address even though a driver has claimed it.
    EXPECT_EQ(mBoard.ioctl(bus, I2C_SLAVE_FORCE, selectAddress(0x49)), 0);
    mBoard.close(bus);
}

TEST_F(tcEmulatedKernelTest, SpidevKeepsItsSettingsAcrossCloseAndRefusesMessagesBeyondItsBuffer)
{
    int spi = open("/dev/spidev0.0");
    std::uint32_t mode = SPI_MODE_1;
    // The mode is set, the device closed and reopened, and the mode read back from the new
    // descriptor.
    ASSERT_EQ(mBoard.ioctl(spi, SPI_IOC_WR_MODE32, &mode), 0);
    mBoard.close(spi);
    spi = open("/dev/spidev0.0");
    mode = 0;
    ASSERT_EQ(mBoard.ioctl(spi, SPI_IOC_RD_MODE32, &mode), 0);
    EXPECT_EQ(mode, static_cast<std::uint32_t>(SPI_MODE_1)) << "the next program finds the last one's mode";

    // One byte over the limit, split across two transfers, so the limit must apply to the
    // message's total and not to each transfer.
    std::vector<std::uint8_t> bytes(emu::tcSpidevNode::kMessageLimit + 1);
    std::array<spi_ioc_transfer, 2> halves{};
    halves[0].tx_buf = reinterpret_cast<std::uintptr_t>(bytes.data());
    halves[0].len = static_cast<std::uint32_t>(bytes.size() / 2);
    halves[1].tx_buf = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.size() / 2);
    halves[1].len = static_cast<std::uint32_t>(bytes.size() - bytes.size() / 2);
    errno = 0;
    EXPECT_EQ(mBoard.ioctl(spi, SPI_IOC_MESSAGE(2), halves.data()), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    // A refused message puts no bytes on the bus.
    EXPECT_TRUE(mBoard.sensor().transfers().empty());
    // One byte less is exactly the limit: accepted, and the ioctl returns the total bytes
    // transferred.
    halves[1].len -= 1;
    EXPECT_EQ(mBoard.ioctl(spi, SPI_IOC_MESSAGE(2), halves.data()), static_cast<int>(bytes.size() - 1));
    mBoard.close(spi);
    provokesViolations();  // the bytes are no register frames for a sensor in reset
}

TEST_F(tcEmulatedKernelTest, UioDevicesAreNumberedInProbeOrderAndNamedInSysfs)
{
    // The DMA device is probed first and is uio0, the PWM second and uio1; the name files are
    // read-only, so opening one for writing fails with EACCES.
    EXPECT_EQ(read("/sys/class/uio/uio0/name"), "dma\n");
    EXPECT_EQ(read("/sys/class/uio/uio1/name"), "pwm\n");
    errno = 0;
    EXPECT_EQ(open("/sys/class/uio/uio1/name", O_RDWR), -1);
    EXPECT_EQ(errno, EACCES);

    mBoard.setPwmUio(0);  // a board with one UIO device
    // With only the PWM device, it becomes uio0 and there is no uio1.
    EXPECT_EQ(read("/sys/class/uio/uio0/name"), "pwm\n");
    EXPECT_EQ(open("/dev/uio1"), -1);
    const int uio = open("/dev/uio0");
    EXPECT_GE(uio, 0);
    mBoard.close(uio);

    mBoard.setPwmUio(-1);  // no UIO driver in the kernel
    EXPECT_EQ(open("/dev/uio0"), -1);
    EXPECT_EQ(open("/sys/class/uio/uio0/name", O_RDONLY), -1);
    // The errno is from the last refused open, of the sysfs name file.
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(tcEmulatedKernelTest, LevelInterruptFiresShortlyAfterTheLineIsEnabledWhileItIsUp)
{
    namespace pwm = gatecores_map::pwm;
    // The core's interrupt is already up (status and enable) when the program enables the UIO line.
    mBoard.fpga().write32(pwm::kBase + pwm::kStatus, pwm::kPeriodEnd);
    mBoard.fpga().write32(pwm::kBase + pwm::kControl, pwm::kIrqEnable);
    const int uio = open("/dev/uio1");
    const std::uint32_t enable = 1;
    // Writing 1 to a UIO descriptor enables its interrupt line.
    ASSERT_EQ(mBoard.write(uio, &enable, sizeof enable), static_cast<ssize_t>(sizeof enable));
    pollfd ready{uio, POLLIN, 0};
    // A zero-timeout poll right after the enable sees nothing: delivery takes time even though the
    // interrupt is already pending.
    EXPECT_EQ(mBoard.poll(&ready, 1, 0), 0) << "delivered before the enable write returned";
    EXPECT_EQ(mBoard.poll(&ready, 1, 1), 1);
    // The 1 ms poll returns once the interrupt is delivered, so the clock has moved by exactly the
    // delivery latency and not the full timeout.
    EXPECT_EQ(mBoard.nowUs(), emu::tcPwmModel::kDeliveryLatencyUs);
    std::uint32_t count = 0;
    // A read gives the interrupt count so far, here the one delivery.
    EXPECT_EQ(mBoard.read(uio, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    EXPECT_EQ(count, 1U);
    mBoard.close(uio);
}

TEST_F(tcEmulatedKernelTest, SystemRamIsRefusedToDevMemEvenToRoot)
{
    mBoard.fpga().addSystemRam(gatecores_map::bad_pixel::kMap, 0x1000000);
    const int memory = open("/dev/mem", O_RDWR | O_SYNC);
    errno = 0;
    EXPECT_EQ(mBoard.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, gatecores_map::bad_pixel::kMap),
              MAP_FAILED);
    EXPECT_EQ(errno, EPERM);
    // Only the range marked as system RAM is refused; the core's register page still maps.
    void* registers = mBoard.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, gatecores_map::bad_pixel::kCore);
    EXPECT_NE(registers, MAP_FAILED);
    mBoard.munmap(registers, 4096);
    mBoard.close(memory);
}

TEST_F(tcEmulatedKernelTest, RangeClaimedByAKernelDriverIsRefusedToDevMemAndNamedInIomem)
{
    // A driver bound to the PWM's node that requests its registers: strict /dev/mem refuses them from then on.
    mBoard.fpga().addClaimedRange(gatecores_map::pwm::kBase, 0x1000, "ff211000.pwm");
    mBoard.fpga().addSystemRam(gatecores_map::bad_pixel::kMap, 0x1000000);
    const int memory = open("/dev/mem", O_RDWR | O_SYNC);
    errno = 0;
    EXPECT_EQ(mBoard.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, gatecores_map::pwm::kBase), MAP_FAILED);
    EXPECT_EQ(errno, EPERM);
    mBoard.close(memory);
    // Ranges are listed in address order with inclusive ends: 0xff211000 plus 0x1000 less 1 is
    // ff211fff, and the RAM's 0x1000000 bytes give 12000000-12ffffff.
    EXPECT_EQ(read("/proc/iomem"), "12000000-12ffffff : System RAM\nff211000-ff211fff : ff211000.pwm\n");
}

TEST_F(tcEmulatedKernelTest, RamWrittenBeforeARegisterWriteNeedsABarrierBetween)
{
    const int memory = open("/dev/mem", O_RDWR | O_SYNC);
    auto* map = static_cast<volatile std::uint32_t*>(
        mBoard.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, gatecores_map::bad_pixel::kMap));
    auto* reader = static_cast<volatile std::uint32_t*>(
        mBoard.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, gatecores_map::bad_pixel::kReader));
    mBoard.writeRegister(map, 0x12345678);
    mBoard.writeBarrier();
    // reader + 1 is the register word at byte offset 4; with the barrier between the RAM write and
    // it, no violation is recorded.
    mBoard.writeRegister(reader + 1, 1);
    EXPECT_TRUE(mBoard.violations().empty());
    mBoard.writeRegister(map, 0x9ABCDEF0);
    // The same order without the barrier records exactly one violation, naming the missing
    // barrier.
    mBoard.writeRegister(reader + 1, 1);
    ASSERT_EQ(mBoard.violations().size(), 1U);
    EXPECT_NE(mBoard.violations()[0].text.find("no write barrier"), std::string::npos);
    provokesViolations();
    mBoard.munmap(const_cast<std::uint32_t*>(map), 4096);
    mBoard.munmap(const_cast<std::uint32_t*>(reader), 4096);
    mBoard.close(memory);
}

TEST_F(tcEmulatedKernelTest, AccessWithTheFpgaBridgeOffIsABusError)
{
    const int memory = open("/dev/mem", O_RDWR | O_SYNC);
    auto* identity =
        static_cast<volatile std::uint32_t*>(mBoard.mmap(4096, PROT_READ, MAP_SHARED, memory, board_map::kSysId));
    // With the bridge off, any register access through the mapping must raise SIGBUS.
    mBoard.fpga().setBridge(false);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer takes SIGBUS itself: it reports the bus error and exits 1.
    EXPECT_EXIT(mBoard.readRegister(identity), testing::ExitedWithCode(1), "AddressSanitizer: BUS");
#else
    // EXPECT_EXIT runs the access in a child process, so the bus error ends only the child and the
    // test goes on here.
    EXPECT_EXIT(mBoard.readRegister(identity), testing::KilledBySignal(SIGBUS), "");
#endif
    // The bridge stays off in this process until turned back on; the same mapping then reads word
    // 0 of the identification block again.
    mBoard.fpga().setBridge(true);
    EXPECT_EQ(mBoard.readRegister(identity), emu::tsCoreAddresses::kSystemIdWord0);
    mBoard.munmap(const_cast<std::uint32_t*>(identity), 4096);
    mBoard.close(memory);
}

TEST_F(tcEmulatedKernelTest, GpioEventQueueHoldsSixteenAndDropsTheRest)
{
    const int line = mBoard.gpioFind("TRIGGER_IN");
    ASSERT_EQ(mBoard.gpioRequestEvents(line, platform::teGpioEdge::eeRising), 0);
    int queued = 0;
    for (int pulse = 0; pulse < 20; ++pulse)
    {
        // driveLine tells whether the rising edge was queued: of 20 pulses, only the first
        // queue-length ones are, and the rest are dropped.
        queued += mBoard.driveLine("TRIGGER_IN", 1) ? 1 : 0;
        mBoard.driveLine("TRIGGER_IN", 0);
    }
    EXPECT_EQ(queued, static_cast<int>(emu::tcGpioModel::kEventQueueLength));
    int value = 0;
    int taken = 0;
    // Zero-timeout waits drain the queue until one returns something other than 1.
    while (mBoard.gpioWaitEvent(line, 0, value) == 1)
    {
        ++taken;
    }
    EXPECT_EQ(taken, 16);
    mBoard.gpioRelease(line);
}

TEST_F(tcEmulatedKernelTest, SignalsCutSleepsAndWaitsShort)
{
    mBoard.failCall(emu::teCall::eeSleep, "-", EINTR);
    errno = 0;
    // The interrupted sleep has run half its time: 150000 of the 300000 us.
    EXPECT_EQ(mBoard.usleep(300000), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(mBoard.nowUs(), 150000);

    mBoard.failCall(emu::teCall::eeSleep, "-", EINTR);
    const timespec request{0, 100000000};
    timespec remaining{};
    // The 100 ms nanosleep is cut at 50 ms: 50000000 ns remain, and the clock is at 150000 + 50000
    // = 200000 us.
    EXPECT_EQ(mBoard.nanosleep(&request, &remaining), -1);
    EXPECT_EQ(remaining.tv_nsec, 50000000);
    EXPECT_EQ(mBoard.nowUs(), 200000);

    const int line = mBoard.gpioFind("TRIGGER_IN");
    ASSERT_EQ(mBoard.gpioRequestEvents(line, platform::teGpioEdge::eeRising), 0);
    mBoard.failCall(emu::teCall::eeGpioWait, "TRIGGER_IN", EINTR);
    int value = 0;
    EXPECT_EQ(mBoard.gpioWaitEvent(line, 1000, value), -1);
    EXPECT_EQ(errno, EINTR);
    // The next wait is not interrupted; with no edges it times out and returns 0.
    EXPECT_EQ(mBoard.gpioWaitEvent(line, 1000, value), 0);
    mBoard.gpioRelease(line);
}

TEST(tcEmulatedClock, NoSleepOrWaitMovesTheClockToItsLimit)
{
    const timespec second{1, 0};
    // Converting the largest time_t of seconds to microseconds would go beyond 2^63, so this sleep
    // overflows before it moves the clock.
    const timespec farBeyond{std::numeric_limits<time_t>::max(), 0};
    // Each way the clock moves, from one microsecond before the limit: refused, and the clock stays.
    const std::vector<std::pair<const char*, std::function<void(emu::tcEmulatedBoard&)>>> moves{
        {"advance", [](emu::tcEmulatedBoard& aBoard) { aBoard.advance(1); }},
        {"usleep", [](emu::tcEmulatedBoard& aBoard) { aBoard.usleep(1); }},
        {"nanosleep", [&](emu::tcEmulatedBoard& aBoard) { aBoard.nanosleep(&second, nullptr); }},
        {"nanosleep past 2^63 us", [&](emu::tcEmulatedBoard& aBoard) { aBoard.nanosleep(&farBeyond, nullptr); }},
        {"gpio wait", [](emu::tcEmulatedBoard& aBoard)
         {
             const int line = aBoard.gpioFind("TRIGGER_IN");
             ASSERT_EQ(aBoard.gpioRequestEvents(line, platform::teGpioEdge::eeRising), 0);
             int value = 0;
             aBoard.gpioWaitEvent(line, 1, value);
         }}};
    // One microsecond before the limit, so even a single microsecond's move reaches it.
    const std::int64_t lastUs = emu::kClockLimitUs - 1;
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.first);
        // Each move gets a fresh board at the same instant, so one move's refusal cannot affect
        // the next.
        emu::tcEmulatedBoard board;
        board.advance(lastUs);
        EXPECT_THROW(move.second(board), std::overflow_error);
        EXPECT_EQ(board.nowUs(), lastUs);
    }
}

TEST_F(tcEmulatedKernelTest, SleepsAndWaitsOfTheSeamResumeAfterASignal)
{
    mBoard.failCall(emu::teCall::eeSleep, "-", EINTR);
    // sleepFor resumes after the interruption, so the whole 300000 us passes.
    platform::sleepFor(platform::sys(), std::chrono::microseconds(300000));
    EXPECT_EQ(mBoard.nowUs(), 300000);

    Corvid::tcGpio trigger;
    const auto pin = static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName("TRIGGER_IN"));
    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 1), 0);
    mBoard.failCall(emu::teCall::eeGpioWait, "TRIGGER_IN", EINTR);
    unsigned value = 0;
    // WaitForEdge resumes after the interrupted wait and reports the time-out as 0.
    EXPECT_EQ(trigger.WaitForEdge(pin, std::chrono::microseconds(1000), value), 0) << "a time-out, not a failure";
    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 0), 0);
}

TEST_F(tcEmulatedKernelTest, GpioWaitLongerThanALongOfMicrosecondsOn32Bits)
{
    // 3000 s: more than 2^31 microseconds, which a 32-bit long (the board's) cannot hold.
    const std::int64_t timeoutUs = 3000LL * 1000 * 1000;
    Corvid::tcGpio trigger;
    const auto pin = static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName("TRIGGER_IN"));
    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 1), 0);
    unsigned value = 0;
    EXPECT_EQ(trigger.WaitForEdge(pin, std::chrono::microseconds(timeoutUs), value), 0);
    // The whole 3000000000 us passes on the clock, so the wait is neither truncated nor wrapped.
    EXPECT_EQ(mBoard.nowUs(), timeoutUs);
    ASSERT_EQ(trigger.SetEdge(pin, Corvid::tcGpio::eeRisingEdge, 0), 0);
}

}  // namespace
