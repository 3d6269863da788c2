// tcEmulatedSpidev: a spidev node in memory that records every SPI message and plays back scripted responses.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "emulator/device_node.h"
#include "emulator/emulated_system.h"

// The bridge's transfer as its messages name it: every failed transfer's message starts with it.
inline const std::string kTransferText = "virtual int tcSPIMMMasterBridge::spi_transfer(unsigned int, unsigned int)";

// Accepts what spidev accepts of the bridge's requests (mode write and read, one-record SPI_IOC_MESSAGE) and
// refuses every other ioctl with ENOTTY.
class tcEmulatedSpidev : public emu::tcDeviceNode
{
public:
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

    // What the device clocks back in the next message that receives; idle bytes after the script's end.
    void queueResponse(std::vector<std::uint8_t> aBytes) { mResponses.push_back(std::move(aBytes)); }

    const std::vector<tsMessage>& messages() const { return mMessages; }
    std::uint8_t mode() const { return mMode; }

    std::unique_ptr<emu::tcOpenFile> open(int aFlags) override;
    int ioctl(unsigned long aRequest, void* apArgument);

private:
    int transfer(const void* apMessage);

    std::deque<std::vector<std::uint8_t>> mResponses;
    std::vector<tsMessage> mMessages;
    std::uint8_t mMode = 0;
};

// What a logged call asked of the spidev node.
enum class teSpidevCall
{
    eeOpen,
    eeWriteMode,
    eeReadMode,
    eeMessage,
    eeClose,
    eeOther,
};

// An emulated system whose only device is a spidev node at aNodePath, installed as the process's seam while it
// lives. The bridge's ioctls come in a fixed order: the mode write, the mode read, then two messages an access.
class tcSpidevSystem : public emu::tcEmulatedSystem
{
public:
    static constexpr int kModeWriteIoctl = 1;
    static constexpr int kModeReadIoctl = 2;

    explicit tcSpidevSystem(const std::string& aNodePath = "/dev/spidev0.0");

    tcEmulatedSpidev& spidev() { return *mSpidev; }
    // The calls so far, by what they asked of the node.
    std::vector<teSpidevCall> spidevCalls() const;
    int calls(teSpidevCall aCall) const;

private:
    tcEmulatedSpidev* mSpidev;
    platform::tcInstalledSystem mInstalled{*this};
};
