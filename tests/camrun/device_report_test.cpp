// camrun's reporting seam: what it says for each failed open, mapping, line name or line request, once each,
// with the backend's result and errno passed on unchanged; successful calls pass silently.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "camrun/device_report.h"
#include "emulator/emulated_board.h"
#include "tests/board/board_map.h"

namespace
{

struct tsFailure
{
    const char* what;
    // Makes the failing call through the report, set up on the emulated board; answers the call's result.
    std::function<long(emu::tcEmulatedBoard&, camrun::tcDeviceReport&)> call;
    int error;
    const char* line;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const tsFailure& aFailure, std::ostream* aOut) { *aOut << aFailure.what; }

class DeviceReport : public testing::TestWithParam<tsFailure>
{
};

TEST_P(DeviceReport, SaysWhatFailedOnce)
{
    emu::tcEmulatedBoard board("/dev/spidev0.0");
    std::ostringstream said;
    camrun::tcDeviceReport report(board, said);
    const platform::tcInstalledSystem installed(report);  // as camrun installs it: the messages read through it too
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        errno = 0;
        EXPECT_EQ(GetParam().call(board, report), -1);
        EXPECT_EQ(errno, GetParam().error);
    }
    EXPECT_EQ(said.str(), std::string(GetParam().line) + "\n");
    EXPECT_EQ(report.failures(), 1);
}

long mapFailure(emu::tcEmulatedBoard& aBoard, camrun::tcDeviceReport& aReport)
{
    const int memory = aReport.open("/dev/mem", O_RDWR | O_SYNC);
    aBoard.failCall(emu::teCall::eeMmap, "/dev/mem", ENOMEM);
    void* window = aReport.mmap(4096, PROT_READ, MAP_SHARED, memory, board_map::kSysId);
    aReport.close(memory);
    return window == MAP_FAILED ? -1 : 0;
}

long claimedAddress(emu::tcEmulatedBoard& aBoard, camrun::tcDeviceReport& aReport)
{
    aBoard.claimI2cAddress(0x49);
    const int bus = aReport.open("/dev/i2c-1", O_RDWR);
    const int result = aReport.ioctl(bus, I2C_SLAVE, reinterpret_cast<void*>(std::uintptr_t{0x49}));
    const int error = errno;
    aReport.close(bus);
    errno = error;
    return result;
}

// Maps one page of /dev/mem at aBase through the report.
long mapPage(camrun::tcDeviceReport& aReport, std::uint64_t aBase)
{
    const int memory = aReport.open("/dev/mem", O_RDWR | O_SYNC);
    void* map = aReport.mmap(4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, aBase);
    const int error = errno;
    aReport.close(memory);
    errno = error;
    return map == MAP_FAILED ? -1 : 0;
}

long systemRam(emu::tcEmulatedBoard& aBoard, camrun::tcDeviceReport& aReport)
{
    aBoard.fpga().addSystemRam(0x12000000, 0x1000000);
    return mapPage(aReport, 0x12000000);
}

// A driver bound to the PWM's node claims its registers (a UIO driver that requests its regions, say).
long claimedRange(emu::tcEmulatedBoard& aBoard, camrun::tcDeviceReport& aReport)
{
    aBoard.fpga().addClaimedRange(0xff211000, 0x1000, "ff211000.pwm");
    return mapPage(aReport, 0xff211000);
}

long busyLine(emu::tcEmulatedBoard&, camrun::tcDeviceReport& aReport)
{
    const int line = aReport.gpioFind("XRESET");
    aReport.gpioRequestOutput(line, 0);  // the first holder keeps the line
    return aReport.gpioRequestOutput(line, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DeviceReport,
    testing::Values(
        tsFailure{"missing_node", [](emu::tcEmulatedBoard&, camrun::tcDeviceReport& r)
                  { return long{r.open("/dev/spidev9.9", O_RDWR)}; }, ENOENT,
                  "camrun: cannot open /dev/spidev9.9: No such file or directory"},
        tsFailure{"not_root",
                  [](emu::tcEmulatedBoard& b, camrun::tcDeviceReport& r)
                  {
                      b.failCall(emu::teCall::eeOpen, "/dev/mem", EACCES);
                      return long{r.open("/dev/mem", O_RDWR | O_SYNC)};
                  },
                  EACCES, "camrun: cannot open /dev/mem: Permission denied (camrun runs as root)"},
        tsFailure{"unmapped", mapFailure, ENOMEM,
                  "camrun: cannot map 4096 bytes at 0xff200000 of /dev/mem: Cannot allocate memory"},
        tsFailure{"claimed_address", claimedAddress, EBUSY,
                  "camrun: cannot select I2C address 0x49 on /dev/i2c-1: Device or resource busy (a kernel driver has "
                  "claimed it: unbind the driver, or leave the chip out of the device tree)"},
        tsFailure{"system_ram", systemRam, EPERM,
                  "camrun: cannot map 4096 bytes at 0x12000000 of /dev/mem: Operation not permitted (the kernel "
                  "owns the range as system RAM and its strict /dev/mem refuses it even to root; set it aside in the "
                  "device tree (reserved-memory, no-map))"},
        tsFailure{"claimed_range", claimedRange, EPERM,
                  "camrun: cannot map 4096 bytes at 0xff211000 of /dev/mem: Operation not permitted (a kernel "
                  "driver has claimed the range (\"ff211000.pwm\" in /proc/iomem) and strict /dev/mem "
                  "(IO_STRICT_DEVMEM) refuses claimed ranges even to root; leave the range out of that driver's "
                  "device-tree node, or boot with iomem=relaxed)"},
        tsFailure{"no_line_name",
                  [](emu::tcEmulatedBoard&, camrun::tcDeviceReport& r) { return long{r.gpioFind("SHUTTER")}; }, ENOENT,
                  "camrun: no GPIO line \"SHUTTER\" in the device tree"},
        tsFailure{"busy_line", busyLine, EBUSY,
                  "camrun: cannot request GPIO line 1 (gpiochip0 offset 1) as an output: Device or resource busy"}),
    [](const testing::TestParamInfo<tsFailure>& failure) { return failure.param.what; });

TEST(DeviceReportPasses, SuccessAndUnfoundLinesSayNothingMore)
{
    emu::tcEmulatedBoard board("/dev/spidev0.0");
    std::ostringstream said;
    camrun::tcDeviceReport report(board, said);
    const int spi = report.open("/dev/spidev0.0", O_RDWR);
    EXPECT_GE(spi, 0);
    EXPECT_EQ(report.close(spi), 0);
    const int line = report.gpioFind("MCLK_ENABLE");
    EXPECT_GE(line, 0);
    EXPECT_EQ(report.gpioRequestOutput(line, 1), 0);
    EXPECT_EQ(report.gpioGetValue(line), 1);
    // A request for the line a failed look-up gave (-1) fails, but the look-up has said it already.
    EXPECT_EQ(report.gpioRequestOutput(-1, 0), -1);
    EXPECT_EQ(said.str(), "");
    EXPECT_EQ(report.failures(), 0);
}

}  // namespace
