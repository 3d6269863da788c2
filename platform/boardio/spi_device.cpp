// tcSPIDevice on spidev ioctls, through the system-call seam.
#include "boardio/spi_device.h"

#include "logsink/log.h"
#include "sys/system.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>

#include <cerrno>
#include <utility>

namespace
{

LOG_DEFINE_CATEGORY(Spi)

}  // namespace

tcSPIDevice::tcSPIDevice(std::string aPath, platform::tcSystem& aSystem)
    : mSystem(aSystem),
      mPath(std::move(aPath)),
      mDescriptor(-1),
      mConfiguration()
{
    mDescriptor = mSystem.open(mPath.c_str(), O_RDWR);
    if (mDescriptor < 0)
    {
        platform::logSystemError(logCategorySpi(), mPath.c_str());
    }
}

tcSPIDevice::~tcSPIDevice()
{
    // Only a node that opened is closed; a failed open left the descriptor negative.
    if (mDescriptor >= 0)
    {
        mSystem.close(mDescriptor);
    }
}

bool tcSPIDevice::isOpen() const { return mDescriptor >= 0; }

tsSPIConfiguration tcSPIDevice::getConfiguration()
{
    platform::tcSystem& system = mSystem;
    // Starting from the cached copy means a field whose read fails keeps its last value. Because
    // || stops at the first failure, the fields after it are not read either: if the LSB-first
    // read fails, bits per word and speed also keep their old values.
    tsSPIConfiguration configuration = mConfiguration;
    if (system.ioctl(mDescriptor, SPI_IOC_RD_MODE32, &configuration.mode) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_RD_LSB_FIRST, &configuration.lsbFirst) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_RD_BITS_PER_WORD, &configuration.bitsPerWord) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_RD_MAX_SPEED_HZ, &configuration.speedHz) < 0)
    {
        platform::logSystemError(logCategorySpi(), mPath.c_str());
    }
    // The cache takes whatever was read, even after a failure.
    mConfiguration = configuration;
    return configuration;
}

bool tcSPIDevice::setConfiguration(tsSPIConfiguration& aConfiguration)
{
    platform::tcSystem& system = mSystem;
    // Each setting by name, so that a refusal says which one the driver would not take.
    const struct
    {
        unsigned long request;
        void* value;
        const char* name;
        // A copy of the setting taken as a number, so a message reads e.g. "/dev/spidev0.0: speed
        // in Hz 50000000" rather than a byte.
        unsigned long shown;
    } settings[] = {
        {SPI_IOC_WR_MODE32, &aConfiguration.mode, "SPI mode", aConfiguration.mode},
        {SPI_IOC_WR_LSB_FIRST, &aConfiguration.lsbFirst, "LSB first", aConfiguration.lsbFirst},
        {SPI_IOC_WR_BITS_PER_WORD, &aConfiguration.bitsPerWord, "bits per word", aConfiguration.bitsPerWord},
        {SPI_IOC_WR_MAX_SPEED_HZ, &aConfiguration.speedHz, "speed in Hz", aConfiguration.speedHz},
    };
    for (const auto& setting : settings)
    {
        // Settings are sent in table order, and the first refusal stops the rest. Settings sent
        // before it stay in the driver, while mConfiguration keeps its old values.
        if (system.ioctl(mDescriptor, setting.request, setting.value) < 0)
        {
            const std::string what = mPath + ": " + setting.name + " " + std::to_string(setting.shown);
            platform::logSystemError(logCategorySpi(), what.c_str());
            return false;
        }
    }
    // The cache changes only after every setting was accepted, so write() uses a fully accepted
    // word length and clock rate.
    mConfiguration = aConfiguration;
    return true;
}

long tcSPIDevice::write(char* apData, long aLength)
{
    if (apData == nullptr || aLength < 0)
    {
        // errno is set so that the log names the bad argument in the same form as a failed call.
        errno = EINVAL;
        platform::logSystemError(logCategorySpi(), mPath.c_str());
        return -1;
    }
    spi_ioc_transfer transfer{};
    transfer.tx_buf = reinterpret_cast<std::uintptr_t>(apData);
    transfer.len = static_cast<std::uint32_t>(aLength);
    // Each transfer carries the cached speed and word length. Until a configuration is read or
    // set, both are 0, and the device's defaults apply.
    transfer.speed_hz = mConfiguration.speedHz;
    transfer.bits_per_word = mConfiguration.bitsPerWord;
    const int sent = mSystem.ioctl(mDescriptor, SPI_IOC_MESSAGE(1), &transfer);
    if (sent < 0)
    {
        platform::logSystemError(logCategorySpi(), mPath.c_str());
        return -1;
    }
    // On success, spidev's message ioctl returns the number of bytes transferred.
    return sent;
}
