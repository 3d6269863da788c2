// tcEmulatedSpidev: the spidev calls answered from memory, with the kernel's error numbers.
#include "tests/regbridge/emulated_spidev.h"

#include "tests/support/device_calls.h"

#include <linux/spi/spidev.h>

#include <algorithm>
#include <cstring>
#include <utility>

// The open flags are ignored. Each open gives a new file object bound to this node, which sends
// its ioctls to ioctl below.
std::unique_ptr<emu::tcOpenFile> tcEmulatedSpidev::open(int /*aFlags*/)
{
    return std::make_unique<emu::tcNodeIoctlFile<tcEmulatedSpidev>>(*this);
}

int tcEmulatedSpidev::ioctl(unsigned long aRequest, void* apArgument)
{
    if (aRequest == SPI_IOC_WR_MODE)
    {
        // The mode is one byte. A mode read returns the last value written, or 0 if none was
        // written.
        mMode = *static_cast<const std::uint8_t*>(apArgument);
        return 0;
    }
    if (aRequest == SPI_IOC_RD_MODE)
    {
        *static_cast<std::uint8_t*>(apArgument) = mMode;
        return 0;
    }
    // Only single-record messages are accepted; SPI_IOC_MESSAGE(2) and any other request fall
    // through to ENOTTY.
    if (aRequest == SPI_IOC_MESSAGE(1))
    {
        return transfer(apArgument);
    }
    return emu::tcOpenFile::fail(ENOTTY);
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
        // The kernel's record carries buffer addresses as 64-bit integers, so they are converted
        // back to pointers through uintptr_t.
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
            // A queued response is used up only by a message that receives, and any bytes beyond
            // len are discarded rather than kept for the next message.
            response = std::move(mResponses.front());
            mResponses.pop_front();
        }
        // A short response is padded with kIdle: a queued {0x01, 0x02} for a 4-byte message gives
        // 01 02 4A 4A.
        response.resize(std::max<std::size_t>(response.size(), request.len), kIdle);
        std::copy_n(response.begin(), request.len, received);
    }
    // Like the kernel, the call returns the number of bytes transferred.
    return static_cast<int>(request.len);
}

tcSpidevSystem::tcSpidevSystem(const std::string& aNodePath)
{
    auto spidev = std::make_unique<tcEmulatedSpidev>();
    // A raw pointer is kept before ownership moves into the emulated system, which holds the node
    // for the system's lifetime.
    mSpidev = spidev.get();
    addDevice(aNodePath, std::move(spidev));
}

std::vector<teSpidevCall> tcSpidevSystem::spidevCalls() const
{
    // The logged ioctl request numbers are mapped to the calls they stand for.
    return deviceCalls<teSpidevCall>(callLog(), {{SPI_IOC_WR_MODE, teSpidevCall::eeWriteMode},
                                                 {SPI_IOC_RD_MODE, teSpidevCall::eeReadMode},
                                                 {SPI_IOC_MESSAGE(1), teSpidevCall::eeMessage}});
}

// The call list is rebuilt from the log on every count.
int tcSpidevSystem::calls(teSpidevCall aCall) const { return countOf(spidevCalls(), aCall); }
