// tcEmulatedSpidev: a spidev node in memory that records every SPI message and plays back scripted responses.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "emulated_node.h"
#include "sys_calls.h"

// Outside the class because the shared node bookkeeping is instantiated with it as a base.
enum class teSpidevCall
{
    Open,
    WriteMode,
    ReadMode,
    Message,
    Close,
    OtherIoctl,
};

class tcEmulatedSpidev : public tcSysCalls, public tcEmulatedNode<teSpidevCall>
{
public:
    using teCall = teSpidevCall;

    // One SPI_IOC_MESSAGE as the kernel would see it.
    struct tsMessage
    {
        std::vector<std::uint8_t> transmitted;  // the bytes clocked out (empty without a transmit buffer)
        bool receives = false;                  // whether a receive buffer was given
        std::uint32_t length = 0;
        std::uint32_t speedHz = 0;
        std::uint8_t bitsPerWord = 0;
        std::uint16_t delayUsecs = 0;
        std::uint8_t csChange = 0;
    };

    static constexpr std::uint8_t kIdle = 0x4A;

    // Only aNodePath can be opened, and only read-write.
    explicit tcEmulatedSpidev(std::string aNodePath = "/dev/spidev0.0")
        : tcEmulatedNode(std::move(aNodePath))
    {
    }

    // What the device clocks back in the next message that receives; idle bytes after the script's end.
    void queueResponse(std::vector<std::uint8_t> aBytes) { mResponses.push_back(std::move(aBytes)); }

    const std::vector<tsMessage>& messages() const { return mMessages; }
    std::uint8_t mode() const { return mMode; }

    int open(const char* apPath, int aFlags) override { return openNode(apPath, aFlags); }
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override;
    int close(int aDescriptor) override { return closeNode(aDescriptor); }

private:
    int transfer(const void* apMessage);

    std::deque<std::vector<std::uint8_t>> mResponses;
    std::vector<tsMessage> mMessages;
    std::uint8_t mMode = 0;
};
