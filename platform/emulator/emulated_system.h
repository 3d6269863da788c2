// emu::tcEmulatedSystem: a backend of the system-call seam made of device nodes by path, for tests and the board.
#pragma once

#include "emulator/device_node.h"
#include "sys/system.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emu
{

// The calls that are logged and into which a fault can be injected.
enum class teCall
{
    eeOpen,
    eeClose,
    eeIoctl,
    eeRead,
    eeWrite,
    eeMmap,
    eePoll,
    // Sleeps (usleep, nanosleep; path "-") and GPIO edge waits (the line's name) are not logged; a fault
    // injected into them, EINTR as a signal would, cuts them short after half their time.
    eeSleep,
    eeGpioWait,
};

// One call as the system saw it: the path of the node it reached ("" for a descriptor that is not open) and, for
// an ioctl, its request.
struct tsCallRecord
{
    teCall call;
    std::string path;
    unsigned long request;

    bool operator==(const tsCallRecord& aOther) const
    {
        return call == aOther.call && path == aOther.path && request == aOther.request;
    }
};

// An injected fault that has not fired yet.
struct tsPendingFault
{
    teCall call;
    std::string path;
    int error;
};

// Device nodes are registered by path (addDevice); every other path is missing (ENOENT), and a node opens only
// in its access mode, read-write for devices (EACCES). Descriptors start at 1000. Each open, close, ioctl, read, write, mmap and poll is logged and
// can be made to fail (failCall), as can sleeps. Sleeps advance a virtual clock at once. There are no GPIO lines. Register
// accesses are plain 32-bit memory accesses, and munmap returns a mapping to the node that gave it. Install it with
// platform::setSystem; calls may come from several threads.
class tcEmulatedSystem : public platform::tcSystem
{
public:
    static constexpr long kPageSize = 4096;

    tcEmulatedSystem() = default;
    tcEmulatedSystem(const tcEmulatedSystem&) = delete;
    tcEmulatedSystem& operator=(const tcEmulatedSystem&) = delete;
    ~tcEmulatedSystem() override;

    // A device behind a path; it replaces one registered there before.
    void addDevice(const std::string& aPath, std::unique_ptr<tcDeviceNode> aNode);
    // The path is missing from then on; descriptors still open on it keep working.
    void removeDevice(const std::string& aPath);

    // The aOccurrence-th aCall on aPath (counted from 1) fails with aError before it reaches the node. Faults of
    // one call and path queue: each counts from its injection or, when others are pending, from the call that
    // took the last of them, so that failCall(call, path, error) twice fails the next two. A failing close still
    // releases the descriptor, as the kernel's does.
    void failCall(teCall aCall, const std::string& aPath, int aError, int aOccurrence = 1);
    // The faults still queued, in the order they were injected: a test whose fault never came can say so.
    std::vector<tsPendingFault> pendingFaults() const;
    // The log keeps the latest calls, as many as this, so that a long run's memory stays bounded.
    static constexpr std::size_t kCallLogCapacity = 4096;
    // The calls still held, oldest first.
    std::vector<tsCallRecord> callLog() const;
    int openDescriptors() const;
    virtual std::int64_t nowUs() const;
    virtual void advance(std::int64_t aMicroseconds);

    int open(const char* apPath, int aFlags) override;
    int close(int aDescriptor) override;
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override;
    ssize_t read(int aDescriptor, void* apBuffer, std::size_t aLength) override;
    ssize_t write(int aDescriptor, const void* apBuffer, std::size_t aLength) override;
    void* mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset) override;
    int munmap(void* apAddress, std::size_t aLength) override;
    std::uint32_t readRegister(const volatile std::uint32_t* apRegister) override;
    void writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue) override;
    void writeBarrier() override {}
    // One descriptor per poll, the only way the board's programs poll.
    int poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs) override;
    long pageSize() override { return kPageSize; }
    int usleep(useconds_t aMicroseconds) override;
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override;

    int gpioFind(const char* apName) override;
    int gpioRequestOutput(int aLine, int aValue) override;
    int gpioRequestInput(int aLine) override;
    int gpioRequestEvents(int aLine, platform::teGpioEdge aEdge) override;
    int gpioSetValue(int aLine, int aValue) override;
    int gpioGetValue(int aLine) override;
    int gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue) override;
    int gpioRelease(int aLine) override;

    // The path under which sleeps take their faults.
    static constexpr const char* kSleepPath = "-";

protected:
    static int fail(int aError);
    // Takes an injected fault of a call that is not logged (a sleep or a wait): true with errno set. Under lock().
    bool interrupted(teCall aCall, const std::string& aPath);
    // Guards the nodes, descriptors and faults, and whatever a derived backend keeps beside them.
    std::recursive_mutex& lock() const { return mLock; }

private:
    struct tsOpen
    {
        std::string path;
        tcDeviceNode* node;
        std::unique_ptr<tcOpenFile> file;
    };
    struct tsFault
    {
        teCall call;
        std::string path;
        int error;
        int remaining;  // calls until the failing one, itself included, once it is first in the queue
    };
    struct tsMapping
    {
        std::size_t length;
        tcDeviceNode* node;
    };

    void logCall(const tsCallRecord& aRecord);
    // Logs aCall on aPath and takes an injected fault: true with errno set when this call fails.
    bool faulted(teCall aCall, const std::string& aPath, unsigned long aRequest = 0);
    // The open file of a descriptor, after logging the call and taking its faults; nullptr with errno set.
    tsOpen* admitted(teCall aCall, int aDescriptor, unsigned long aRequest = 0);

    mutable std::recursive_mutex mLock;
    std::map<std::string, std::unique_ptr<tcDeviceNode>> mDevices;
    std::vector<std::unique_ptr<tcDeviceNode>> mRemovedDevices;
    int mNextDescriptor = 1000;
    std::map<int, tsOpen> mOpen;
    std::map<void*, tsMapping> mMappings;
    std::vector<tsFault> mFaults;
    // A ring: call number n is at n % kCallLogCapacity once it is full.
    std::vector<tsCallRecord> mCallLog;
    std::uint64_t mCallCount = 0;
    std::int64_t mNowUs = 0;
};

}  // namespace emu
