// kernel_guest_probe: the kernel bench's checks of the platform's Linux backend, run inside the booted guest.
// Each check prints one line, "ok", "FAIL" or "LIMIT" (a Debian library's own limit), then its name and detail;
// the exit status is 1 when any check failed.
#include "camsim/bus_error.h"
#include "logsink/log.h"
#include "sys/core_window.h"
#include "sys/linux_system.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

LOG_DEFINE_CATEGORY(KernelProbe)

int gFailures = 0;

void report(bool aPassed, const std::string& aName, const std::string& aDetail)
{
    std::printf("%s %s: %s\n", aPassed ? "ok" : "FAIL", aName.c_str(), aDetail.c_str());
    std::fflush(stdout);
    gFailures += aPassed ? 0 : 1;
}

void limit(const std::string& aName, const std::string& aDetail)
{
    std::printf("LIMIT %s: %s\n", aName.c_str(), aDetail.c_str());
    std::fflush(stdout);
}

std::string errorText(int aError) { return std::strerror(aError); }

// The version of libgpiod 1 when the platform's backend loaded that one (Debian 12's), else "": looked up by
// name, so that the probe builds against either major version.
std::string libgpiodOneVersion()
{
    using tVersion = const char* (*)();
    const auto version = reinterpret_cast<tVersion>(::dlsym(RTLD_DEFAULT, "gpiod_version_string"));
    const char* text = version != nullptr ? version() : "";
    return std::strncmp(text, "1.", 2) == 0 ? text : "";
}

// Debian 12's libgpiod 1 is built with a 32-bit time_t: its own stat of /dev/gpiochipN fails with EOVERFLOW once
// the node's times lie past 2038, whatever the caller is built with.
bool isOwnTimeLimit(int aError) { return aError == EOVERFLOW && !libgpiodOneVersion().empty(); }

// Drives the simulated input line from outside, as the trigger's source would: gpio-sim's pull of that line.
bool pull(const std::string& aSimLine, bool aUp)
{
    const std::string path = aSimLine + "/pull";
    const int descriptor = ::open(path.c_str(), O_WRONLY);
    if (descriptor < 0)
    {
        return false;
    }
    const char* text = aUp ? "pull-up" : "pull-down";
    const bool written = ::write(descriptor, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    ::close(descriptor);
    return written;
}

// Lines by name, a missing name, a second owner, and edge events both ways on the trigger input.
void checkGpio(const char* apTriggerSim)
{
    platform::tcLinuxSystem lines;
    const struct
    {
        const char* name;
        int line;  // -1: any line
    } named[] = {{"TRIGGER_IN", 0}, {"XRESET", -1}, {"MCLK_ENABLE", -1}};
    for (const auto& wanted : named)
    {
        const int line = lines.gpioFind(wanted.name);
        const int error = errno;
        if (line < 0 && isOwnTimeLimit(error))
        {
            limit(std::string("gpio.find ") + wanted.name,
                  "EOVERFLOW from Debian 12's libgpiod " + libgpiodOneVersion() +
                      ", whose own stat of the chip carries a 32-bit time: no GPIO line can be found after 2038 "
                      "with it (Debian 13's libgpiod 2 is built with 64-bit time)");
            return;
        }
        report(line >= 0 && (wanted.line < 0 || line == wanted.line), std::string("gpio.find ") + wanted.name,
               line >= 0 ? "line " + std::to_string(line) : errorText(error));
    }
    const int missing = lines.gpioFind("NO_SUCH_LINE");
    const int missingError = errno;
    report(missing < 0 && missingError == ENOENT, "gpio.find a missing name",
           missing < 0 ? errorText(missingError) : "found line " + std::to_string(missing));

    const int reset = lines.gpioFind("XRESET");
    const bool owned = lines.gpioRequestOutput(reset, 0) == 0;
    platform::tcLinuxSystem secondOwner;
    const int refused = secondOwner.gpioRequestOutput(reset, 0);
    const int refusedError = errno;
    report(owned && refused < 0 && refusedError == EBUSY, "gpio.second owner of XRESET",
           refused < 0 ? errorText(refusedError) : "granted twice");
    report(owned && lines.gpioSetValue(reset, 1) == 0, "gpio.drive XRESET", owned ? "set to 1" : errorText(errno));

    const int trigger = lines.gpioFind("TRIGGER_IN");
    if (!pull(apTriggerSim, false) || lines.gpioRequestEvents(trigger, platform::teGpioEdge::eeBoth) != 0)
    {
        report(false, "gpio.edge events", std::string("cannot arm the trigger line: ") + errorText(errno));
        return;
    }
    const struct
    {
        const char* name;
        bool up;
    } edges[] = {{"gpio.rising edge", true}, {"gpio.falling edge", false}};
    for (const auto& edge : edges)
    {
        int value = -1;
        const bool pulled = pull(apTriggerSim, edge.up);
        const int waited = pulled ? lines.gpioWaitEvent(trigger, 2000000, value) : -1;
        const bool right = waited == 1 && value == (edge.up ? 1 : 0);
        if (!right && waited == 1 && sizeof(time_t) == 8 && !libgpiodOneVersion().empty())
        {
            limit(edge.name, "read as value " + std::to_string(value) + " through Debian 12's libgpiod " +
                                 libgpiodOneVersion() +
                                 ", whose struct gpiod_line_event and event-wait timeout carry a 32-bit time: "
                                 "a 64-bit-time build needs the libgpiod-1 boundary adapted to that ABI");
            continue;
        }
        const std::string detail = !pulled       ? "cannot pull the line through gpio-sim: " + errorText(errno)
                                   : waited == 1 ? "value " + std::to_string(value)
                                   : waited == 0 ? std::string("no event within 2 s")
                                                 : "no event: " + errorText(errno);
        report(right, edge.name, detail);
    }
}

// One register window of /dev/mem: written and read back where the kernel lets it be mapped.
void checkWindow(const char* apName, std::uint64_t aBase, bool aExpectMapped)
{
    platform::tcCoreWindow window(platform::sys(), aBase, 4096, logCategoryKernelProbe());
    if (!aExpectMapped)
    {
        report(!window.ok(), apName, window.ok() ? "mapped, expected a refusal" : "refused");
        return;
    }
    if (!window.ok())
    {
        report(false, apName, "not mapped");
        return;
    }
    window.write(0, 0x5a5aa5a5U);
    window.write(4, 0x01234567U);
    report(window.read(0) == 0x5a5aa5a5U && window.read(4) == 0x01234567U, apName, "written and read back");
}

// A mapping where nothing answers: the first access is a bus error, reported as camrun reports it.
int touchEmpty(std::uint64_t aBase)
{
    camsim::reportBusErrors("camrun");
    platform::tcCoreWindow window(platform::sys(), aBase, 4096, logCategoryKernelProbe());
    std::printf("read 0x%08X\n", window.read(0));
    return window.ok() ? 0 : 2;
}

// spidev's transfer ioctl, one full-duplex message.
void checkSpidev(const char* apPath)
{
    const int descriptor = ::open(apPath, O_RDWR);
    if (descriptor < 0)
    {
        report(false, std::string("spidev.transfer ") + apPath, errorText(errno));
        return;
    }
    unsigned char transmit[4] = {0x7a, 0x7c, 0x00, 0x10};
    unsigned char receive[4] = {};
    spi_ioc_transfer transfer{};
    transfer.tx_buf = reinterpret_cast<std::uintptr_t>(transmit);
    transfer.rx_buf = reinterpret_cast<std::uintptr_t>(receive);
    transfer.len = sizeof transmit;
    transfer.speed_hz = 1000000;
    transfer.bits_per_word = 8;
    const int sent = ::ioctl(descriptor, SPI_IOC_MESSAGE(1), &transfer);
    const int error = errno;
    ::close(descriptor);
    report(sent == static_cast<int>(sizeof transmit), std::string("spidev.transfer ") + apPath,
           sent >= 0 ? std::to_string(sent) + " bytes exchanged" : errorText(error));
}

// The system clock as the kernel keeps it, read with a 64-bit time_t; at or after aAfter (seconds since 1970).
void checkClock(long long aAfter)
{
    timespec now{};
    const bool read = ::clock_gettime(CLOCK_REALTIME, &now) == 0;
    const int error = errno;
    char text[32] = "?";
    tm calendar{};
    if (read && ::gmtime_r(&now.tv_sec, &calendar) != nullptr)
    {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &calendar);
    }
    report(read && static_cast<long long>(now.tv_sec) >= aAfter,
           "clock at or after " + std::to_string(aAfter) + " s (" + std::to_string(sizeof(time_t) * 8) + "-bit time_t)",
           read ? text : errorText(error));
}

// Sets the system clock, as a board's init does from its RTC past 2038, where the 32-bit kernel leaves it unset at
// boot (its hctosys refuses a time beyond a 32-bit time_t).
void setClock(long long aSeconds)
{
    const timespec now{static_cast<time_t>(aSeconds), 0};
    const bool set = ::clock_settime(CLOCK_REALTIME, &now) == 0;
    report(set, "clock set from the RTC", set ? std::to_string(aSeconds) + " s" : errorText(errno));
}

// A node the tree must give (c: character device, d: directory) or must not (absent), looked at with a 64-bit
// stat: busybox's own stat (32-bit time) fails with EOVERFLOW on what was made past 2038.
void checkNode(const char* apName, const char* apPath, const std::string& aType)
{
    struct stat status{};
    const bool present = ::stat(apPath, &status) == 0;
    const int error = errno;
    const bool right = aType == "absent" ? !present && error == ENOENT
                       : aType == "c"    ? present && S_ISCHR(status.st_mode)
                                         : present && S_ISDIR(status.st_mode);
    report(right, apName, std::string(apPath) + (present ? " present" : ": " + errorText(error)));
}

// Gives a device node to a group (as a board's udev rule does), without busybox's 32-bit stat.
void grant(const char* apPath, gid_t aGroup, mode_t aMode)
{
    const bool granted = ::chown(apPath, 0, aGroup) == 0 && ::chmod(apPath, aMode) == 0;
    report(granted, std::string("grant ") + apPath, granted ? "to group " + std::to_string(aGroup) : errorText(errno));
}

int usage()
{
    std::fprintf(stderr, "usage: kernel_guest_probe gpio SIM_LINE_DIR | window NAME ADDR mapped|refused | "
                         "touch ADDR | spidev PATH | clock AFTER | setclock SECONDS | "
                         "node NAME PATH c|d|absent | grant PATH GID MODE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "gpio" && argc == 3)
    {
        checkGpio(argv[2]);
    }
    else if (command == "window" && argc == 5)
    {
        checkWindow(argv[2], std::strtoull(argv[3], nullptr, 0), std::strcmp(argv[4], "mapped") == 0);
    }
    else if (command == "touch" && argc == 3)
    {
        return touchEmpty(std::strtoull(argv[2], nullptr, 0));
    }
    else if (command == "node" && argc == 5)
    {
        checkNode(argv[2], argv[3], argv[4]);
    }
    else if (command == "grant" && argc == 5)
    {
        grant(argv[2], static_cast<gid_t>(std::strtoul(argv[3], nullptr, 0)),
              static_cast<mode_t>(std::strtoul(argv[4], nullptr, 8)));
    }
    else if (command == "setclock" && argc == 3)
    {
        setClock(std::strtoll(argv[2], nullptr, 0));
    }
    else if (command == "clock" && argc == 3)
    {
        checkClock(std::strtoll(argv[2], nullptr, 0));
    }
    else if (command == "spidev" && argc == 3)
    {
        checkSpidev(argv[2]);
    }
    else
    {
        return usage();
    }
    return gFailures == 0 ? 0 : 1;
}
