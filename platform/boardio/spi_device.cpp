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

tcSPIDevice::tcSPIDevice(std::string aPath)
    : mPath(std::move(aPath)),
      mDescriptor(-1),
      mConfiguration()
{
    mDescriptor = platform::sys().open(mPath.c_str(), O_RDWR);
    if (mDescriptor < 0)
    {
        platform::logSystemError(logCategorySpi(), mPath.c_str());
    }
}

tcSPIDevice::~tcSPIDevice()
{
    if (mDescriptor >= 0)
    {
        platform::sys().close(mDescriptor);
    }
}

bool tcSPIDevice::isOpen() const { return mDescriptor >= 0; }

tsSPIConfiguration tcSPIDevice::getConfiguration()
{
    platform::tcSystem& system = platform::sys();
    tsSPIConfiguration configuration = mConfiguration;
    if (system.ioctl(mDescriptor, SPI_IOC_RD_MODE32, &configuration.mode) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_RD_LSB_FIRST, &configuration.lsbFirst) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_RD_BITS_PER_WORD, &configuration.bitsPerWord) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_RD_MAX_SPEED_HZ, &configuration.speedHz) < 0)
    {
        platform::logSystemError(logCategorySpi(), mPath.c_str());
    }
    mConfiguration = configuration;
    return configuration;
}

bool tcSPIDevice::setConfiguration(tsSPIConfiguration& aConfiguration)
{
    platform::tcSystem& system = platform::sys();
    if (system.ioctl(mDescriptor, SPI_IOC_WR_MODE32, &aConfiguration.mode) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_WR_LSB_FIRST, &aConfiguration.lsbFirst) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_WR_BITS_PER_WORD, &aConfiguration.bitsPerWord) < 0 ||
        system.ioctl(mDescriptor, SPI_IOC_WR_MAX_SPEED_HZ, &aConfiguration.speedHz) < 0)
    {
        platform::logSystemError(logCategorySpi(), mPath.c_str());
        return false;
    }
    mConfiguration = aConfiguration;
    return true;
}

long tcSPIDevice::write(char* apData, long aLength)
{
    if (apData == nullptr || aLength < 0)
    {
        errno = EINVAL;
        platform::logSystemError(logCategorySpi(), mPath.c_str());
        return -1;
    }
    spi_ioc_transfer transfer{};
    transfer.tx_buf = reinterpret_cast<std::uintptr_t>(apData);
    transfer.len = static_cast<std::uint32_t>(aLength);
    transfer.speed_hz = mConfiguration.speedHz;
    transfer.bits_per_word = mConfiguration.bitsPerWord;
    const int sent = platform::sys().ioctl(mDescriptor, SPI_IOC_MESSAGE(1), &transfer);
    if (sent < 0)
    {
        platform::logSystemError(logCategorySpi(), mPath.c_str());
        return -1;
    }
    return sent;
}
