// tcEmulatedSpidev: a spidev node in memory that records every SPI message and plays back scripted responses.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sys_calls.h"

class tcEmulatedSpidev : public tcSysCalls
{
public:
    enum class teCall
    {
        Open,
        WriteMode,
        ReadMode,
        Message,
        Close,
        OtherIoctl,
    };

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
    explicit tcEmulatedSpidev(std::string aNodePath = "/dev/spidev0.0") : mNodePath(std::move(aNodePath)) {}

    // What the device clocks back in the next message that receives; idle bytes after the script's end.
    void queueResponse(std::vector<std::uint8_t> aBytes) { mResponses.push_back(std::move(aBytes)); }
    // The aOccurrence-th call of kind aCall (counted from 1) fails with aErrno.
    void failCall(teCall aCall, int aOccurrence, int aErrno) { mFailures[{aCall, aOccurrence}] = aErrno; }

    const std::vector<tsMessage>& messages() const { return mMessages; }
    const std::vector<teCall>& callLog() const { return mCallLog; }
    int calls(teCall aCall) const;
    std::size_t openDescriptors() const { return mOpen.size(); }
    std::uint8_t mode() const { return mMode; }

    int open(const char* apPath, int aFlags) override;
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override;
    int close(int aDescriptor) override;

private:
    // Logs the call; false with errno set when it is scripted to fail.
    bool admit(teCall aCall);
    // Same, and also false (EBADF) for a descriptor that is not open.
    bool admitOn(teCall aCall, int aDescriptor);
    int transfer(const void* apMessage);

    std::string mNodePath;
    std::deque<std::vector<std::uint8_t>> mResponses;
    std::map<std::pair<teCall, int>, int> mFailures;
    std::vector<teCall> mCallLog;
    std::vector<tsMessage> mMessages;
    std::set<int> mOpen;
    int mNextDescriptor = 3;
    std::uint8_t mMode = 0;
};
