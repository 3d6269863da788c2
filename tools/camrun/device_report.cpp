// The reporting seam: failures that mean a missing device, line or permission, said once each in plain words.
#include "camrun/device_report.h"

#include <linux/i2c-dev.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "sys/devmem_refusal.h"
#include "sys/linux_system.h"

namespace camrun
{

// Only references are kept; nothing is reported until a call passes through.
tcDeviceReport::tcDeviceReport(platform::tcSystem& aBackend, std::ostream& aReport)
    : mBackend(aBackend),
      mReport(aReport)
{
}

int tcDeviceReport::failures() const
{
    // Counts distinct failure lines, not failed calls: a line reported again is not counted twice.
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<int>(mReported.size());
}

std::string tcDeviceReport::cause(int aError)
{
    std::string text = std::string(": ") + std::strerror(aError);
    // For example, EACCES gives ": Permission denied (camrun runs as root)", while ENOENT gets
    // only its strerror text.
    return aError == EACCES || aError == EPERM ? text + " (camrun runs as root)" : text;
}

std::string tcDeviceReport::mappingCause(int aError, std::uint64_t aOffset)
{
    // Root is refused too: strict /dev/mem maps no system RAM (the bad-pixel map's memory) and no range a driver
    // claimed to anyone.
    if (aError == EPERM)
    {
        // EPERM gets the devmemRefusal text for this offset in place of the root hint.
        return std::string(": ") + std::strerror(aError) + " (" + platform::devmemRefusal(aOffset) + ")";
    }
    return cause(aError);
}

void tcDeviceReport::report(const std::string& aLine)
{
    // errno is saved first because writing the line may change it. It is restored afterwards, so
    // callers still see the original error.
    const int error = errno;
    {
        std::lock_guard<std::mutex> lock(mLock);
        // insert returns true only for a new line. A repeated line is neither written nor counted
        // again, so the stream holds each failure once.
        if (mReported.insert(aLine).second)
        {
            mReport << "camrun: " << aLine << std::endl;
        }
    }
    errno = error;
}

int tcDeviceReport::open(const char* apPath, int aFlags)
{
    const int descriptor = mBackend.open(apPath, aFlags);
    if (descriptor < 0)
    {
        report(std::string("cannot open ") + apPath + cause(errno));
        return descriptor;
    }
    std::lock_guard<std::mutex> lock(mLock);
    // The path is recorded only after a successful open, so later ioctl and mmap failures on this
    // descriptor can name their device.
    mPaths[descriptor] = apPath;
    return descriptor;
}

int tcDeviceReport::close(int aDescriptor)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // The path is forgotten before the backend close, whatever that close returns, because a
        // later open may hand out the same descriptor number again.
        mPaths.erase(aDescriptor);
    }
    return mBackend.close(aDescriptor);
}

int tcDeviceReport::ioctl(int aDescriptor, unsigned long aRequest, void* apArgument)
{
    const int result = mBackend.ioctl(aDescriptor, aRequest, apArgument);
    if (result < 0)
    {
        // errno is captured at once, before the formatting and pathOf's locking, and is set back
        // before report.
        const int error = errno;
        std::ostringstream what;
        if (aRequest == I2C_SLAVE)
        {
            // For I2C_SLAVE the address travels in the pointer argument itself, so its integer
            // value is printed: address 0x48 reads as "0x48". EBUSY adds the hint about a kernel
            // driver.
            what << "cannot select I2C address 0x" << std::hex << reinterpret_cast<std::uintptr_t>(apArgument)
                 << std::dec << " on " << pathOf(aDescriptor) << cause(error)
                 << (error == EBUSY ? " (a kernel driver has claimed it: unbind the driver, or leave the chip out "
                                      "of the device tree)"
                                    : "");
        }
        else
        {
            // Any other request is named only by its number in hexadecimal.
            what << "ioctl 0x" << std::hex << aRequest << std::dec << " on " << pathOf(aDescriptor) << " failed"
                 << cause(error);
        }
        errno = error;
        report(what.str());
    }
    return result;
}

std::string tcDeviceReport::pathOf(int aDescriptor) const
{
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mPaths.find(aDescriptor);
    // A descriptor that was not opened through this object, or has been closed since, is named by
    // its number, as in "descriptor 7".
    return found == mPaths.end() ? "descriptor " + std::to_string(aDescriptor) : found->second;
}

// read, write, munmap, register access, poll, pageSize and the sleeps pass straight through and
// are never reported.
ssize_t tcDeviceReport::read(int aDescriptor, void* apBuffer, std::size_t aLength)
{
    return mBackend.read(aDescriptor, apBuffer, aLength);
}

ssize_t tcDeviceReport::write(int aDescriptor, const void* apBuffer, std::size_t aLength)
{
    return mBackend.write(aDescriptor, apBuffer, aLength);
}

void* tcDeviceReport::mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset)
{
    void* address = mBackend.mmap(aLength, aProtection, aFlags, aDescriptor, aOffset);
    if (address == MAP_FAILED)
    {
        const int error = errno;
        std::ostringstream what;
        // The message gives the length in decimal and the offset in hexadecimal, then the device.
        // Its cause comes from mappingCause, so EPERM gets the /dev/mem explanation.
        what << "cannot map " << aLength << " bytes at 0x" << std::hex << aOffset << " of " << pathOf(aDescriptor)
             << mappingCause(error, aOffset);
        errno = error;
        report(what.str());
    }
    return address;
}

int tcDeviceReport::munmap(void* apAddress, std::size_t aLength) { return mBackend.munmap(apAddress, aLength); }

std::uint32_t tcDeviceReport::readRegister(const volatile std::uint32_t* apRegister)
{
    return mBackend.readRegister(apRegister);
}

void tcDeviceReport::writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue)
{
    mBackend.writeRegister(apRegister, aValue);
}

void tcDeviceReport::writeBarrier() { mBackend.writeBarrier(); }

int tcDeviceReport::poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs)
{
    return mBackend.poll(apDescriptors, aCount, aTimeoutMs);
}

long tcDeviceReport::pageSize() { return mBackend.pageSize(); }

int tcDeviceReport::usleep(useconds_t aMicroseconds) { return mBackend.usleep(aMicroseconds); }

int tcDeviceReport::nanosleep(const timespec* apRequest, timespec* apRemaining)
{
    return mBackend.nanosleep(apRequest, apRemaining);
}

int tcDeviceReport::gpioFind(const char* apName)
{
    const int line = mBackend.gpioFind(apName);
    if (line < 0)
    {
        // ENOENT means the name is absent from the device tree, and the line carries no error
        // text. Any other errno has its cause appended.
        if (errno == ENOENT)
        {
            report(std::string("no GPIO line \"") + apName + "\" in the device tree");
        }
        else
        {
            report(std::string("cannot look up GPIO line \"") + apName + "\"" + cause(errno));
        }
    }
    return line;
}

// Reports only a failed request for a line that was found, and returns aResult unchanged.
int tcDeviceReport::requested(int aResult, int aLine, const char* aUse)
{
    // A line that was not found has been reported by gpioFind already.
    if (aResult < 0 && aLine >= 0)
    {
        const int chip = aLine / platform::tcLinuxSystem::kLinesPerChip;
        const int offset = aLine % platform::tcLinuxSystem::kLinesPerChip;
        report("cannot request GPIO line " + std::to_string(aLine) + " (gpiochip" + std::to_string(chip) + " offset " +
               std::to_string(offset) + ") " + aUse + cause(errno));
    }
    return aResult;
}

int tcDeviceReport::gpioRequestOutput(int aLine, int aValue)
{
    // The three request calls differ only in the purpose words added to the message.
    return requested(mBackend.gpioRequestOutput(aLine, aValue), aLine, "as an output");
}

int tcDeviceReport::gpioRequestInput(int aLine)
{
    return requested(mBackend.gpioRequestInput(aLine), aLine, "as an input");
}

int tcDeviceReport::gpioRequestEvents(int aLine, platform::teGpioEdge aEdge)
{
    return requested(mBackend.gpioRequestEvents(aLine, aEdge), aLine, "for edge events");
}

// Setting, reading, waiting on and releasing a line are never reported.
int tcDeviceReport::gpioSetValue(int aLine, int aValue) { return mBackend.gpioSetValue(aLine, aValue); }

int tcDeviceReport::gpioGetValue(int aLine) { return mBackend.gpioGetValue(aLine); }

int tcDeviceReport::gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue)
{
    return mBackend.gpioWaitEvent(aLine, aTimeoutUs, aValue);
}

int tcDeviceReport::gpioRelease(int aLine) { return mBackend.gpioRelease(aLine); }

}  // namespace camrun
