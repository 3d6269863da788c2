// tcEmulatedSpidev: the spidev calls answered from memory, with the kernel's error numbers.
#include "emulated_spidev.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

int tcEmulatedSpidev::calls(teCall aCall) const
{
    return static_cast<int>(std::count(mCallLog.begin(), mCallLog.end(), aCall));
}

bool tcEmulatedSpidev::admit(teCall aCall)
{
    mCallLog.push_back(aCall);
    const auto failure = mFailures.find({aCall, calls(aCall)});
    if (failure == mFailures.end())
    {
        return true;
    }
    errno = failure->second;
    return false;
}

bool tcEmulatedSpidev::admitOn(teCall aCall, int aDescriptor)
{
    if (!admit(aCall))
    {
        return false;
    }
    if (mOpen.count(aDescriptor) == 0)
    {
        errno = EBADF;
        return false;
    }
    return true;
}

int tcEmulatedSpidev::open(const char* apPath, int aFlags)
{
    if (!admit(teCall::Open))
    {
        return -1;
    }
    if (mNodePath != apPath)
    {
        errno = ENOENT;
        return -1;
    }
    if ((aFlags & O_ACCMODE) != O_RDWR)
    {
        errno = EACCES;
        return -1;
    }
    mOpen.insert(mNextDescriptor);
    return mNextDescriptor++;
}

int tcEmulatedSpidev::ioctl(int aDescriptor, unsigned long aRequest, void* apArgument)
{
    if (aRequest == SPI_IOC_WR_MODE)
    {
        if (!admitOn(teCall::WriteMode, aDescriptor))
        {
            return -1;
        }
        mMode = *static_cast<const std::uint8_t*>(apArgument);
        return 0;
    }
    if (aRequest == SPI_IOC_RD_MODE)
    {
        if (!admitOn(teCall::ReadMode, aDescriptor))
        {
            return -1;
        }
        *static_cast<std::uint8_t*>(apArgument) = mMode;
        return 0;
    }
    if (aRequest == SPI_IOC_MESSAGE(1))
    {
        return admitOn(teCall::Message, aDescriptor) ? transfer(apArgument) : -1;
    }
    admit(teCall::OtherIoctl);
    errno = ENOTTY;
    return -1;
}

int tcEmulatedSpidev::transfer(const void* apMessage)
{
    spi_ioc_transfer request{};
    std::memcpy(&request, apMessage, sizeof request);
    tsMessage message;
    message.receives = request.rx_buf != 0;
    message.length = request.len;
    message.speedHz = request.speed_hz;
    message.bitsPerWord = request.bits_per_word;
    message.delayUsecs = request.delay_usecs;
    message.csChange = request.cs_change;
    if (request.tx_buf != 0)
    {
        const auto* transmitted = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(request.tx_buf));
        message.transmitted.assign(transmitted, transmitted + request.len);
    }
    mMessages.push_back(std::move(message));

    if (request.rx_buf != 0)
    {
        auto* received = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(request.rx_buf));
        std::vector<std::uint8_t> response;
        if (!mResponses.empty())
        {
            response = std::move(mResponses.front());
            mResponses.pop_front();
        }
        response.resize(std::max<std::size_t>(response.size(), request.len), kIdle);
        std::copy_n(response.begin(), request.len, received);
    }
    return static_cast<int>(request.len);
}

int tcEmulatedSpidev::close(int aDescriptor)
{
    // Like the kernel, a failing close still releases the descriptor.
    const bool wasOpen = mOpen.erase(aDescriptor) > 0;
    if (!admit(teCall::Close))
    {
        return -1;
    }
    if (!wasOpen)
    {
        errno = EBADF;
        return -1;
    }
    return 0;
}
