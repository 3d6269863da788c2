// emu::tcEmulatedSystem: dispatches the seam's calls to the device node a descriptor was opened on.
#include "emulator/emulated_system.h"

#include "emulator/virtual_clock.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace emu
{

using tsLockGuard = std::lock_guard<std::recursive_mutex>;

tcEmulatedSystem::~tcEmulatedSystem() = default;

// The system-call convention: -1 with errno set.
int tcEmulatedSystem::fail(int aError)
{
    errno = aError;
    return -1;
}

// removeDevice first, so that a replaced node stays alive for descriptors and mappings that still
// point at it.
void tcEmulatedSystem::addDevice(const std::string& aPath, std::unique_ptr<tcDeviceNode> aNode)
{
    tsLockGuard guard(mLock);
    removeDevice(aPath);
    mDevices[aPath] = std::move(aNode);
}

void tcEmulatedSystem::removeDevice(const std::string& aPath)
{
    tsLockGuard guard(mLock);
    const auto found = mDevices.find(aPath);
    if (found != mDevices.end())
    {
        // Kept alive: descriptors still open on it reach it until they are closed.
        mRemovedDevices.push_back(std::move(found->second));
        mDevices.erase(found);
    }
}

// A fault starts with remaining set to aOccurrence; an occurrence of 0 or less fires on the very
// next matching call, like 1.
void tcEmulatedSystem::failCall(teCall aCall, const std::string& aPath, int aError, int aOccurrence)
{
    tsLockGuard guard(mLock);
    mFaults.push_back({aCall, aPath, aError, aOccurrence});
}

// The countdown is left out; only call, path and error are reported.
std::vector<tsPendingFault> tcEmulatedSystem::pendingFaults() const
{
    tsLockGuard guard(mLock);
    std::vector<tsPendingFault> pending;
    for (const tsFault& fault : mFaults)
    {
        pending.push_back({fault.call, fault.path, fault.error});
    }
    return pending;
}

// When full, the oldest record sits where the next write would go: with 4100 calls it is index 4,
// and rotate brings it to the front. Before the log fills, count equals size and the records are
// already oldest first.
std::vector<tsCallRecord> tcEmulatedSystem::callLog() const
{
    tsLockGuard guard(mLock);
    std::vector<tsCallRecord> calls(mCallLog);
    const auto oldest = static_cast<std::ptrdiff_t>(mCallCount % kCallLogCapacity);
    if (mCallLog.size() == kCallLogCapacity)
    {
        std::rotate(calls.begin(), calls.begin() + oldest, calls.end());
    }
    return calls;
}

// Called under the lock, through faulted().
void tcEmulatedSystem::logCall(const tsCallRecord& aRecord)
{
    if (mCallLog.size() < kCallLogCapacity)
    {
        mCallLog.push_back(aRecord);
    }
    else
    {
        mCallLog[static_cast<std::size_t>(mCallCount % kCallLogCapacity)] = aRecord;
    }
    ++mCallCount;
}

int tcEmulatedSystem::openDescriptors() const
{
    tsLockGuard guard(mLock);
    return static_cast<int>(mOpen.size());
}

std::int64_t tcEmulatedSystem::nowUs() const
{
    tsLockGuard guard(mLock);
    return mNowUs;
}

void tcEmulatedSystem::advance(std::int64_t aMicroseconds)
{
    tsLockGuard guard(mLock);
    mNowUs = advancedClock(mNowUs, aMicroseconds);
}

bool tcEmulatedSystem::faulted(teCall aCall, const std::string& aPath, unsigned long aRequest)
{
    logCall({aCall, aPath, aRequest});
    return interrupted(aCall, aPath);
}

// Only the first queued fault of a call and path is counted down, so one injected with occurrence
// 3 behind another begins its count once the first has fired.
bool tcEmulatedSystem::interrupted(teCall aCall, const std::string& aPath)
{
    // Faults of one call and path queue: only the first counts this call.
    const auto fault = std::find_if(mFaults.begin(), mFaults.end(), [&](const tsFault& aFault)
                                    { return aFault.call == aCall && aFault.path == aPath; });
    if (fault == mFaults.end() || --fault->remaining > 0)
    {
        return false;
    }
    errno = fault->error;
    mFaults.erase(fault);
    return true;
}

// An unknown descriptor is logged with an empty path; a fault injected on "" then takes precedence
// over EBADF.
tcEmulatedSystem::tsOpen* tcEmulatedSystem::admitted(teCall aCall, int aDescriptor, unsigned long aRequest)
{
    const auto found = mOpen.find(aDescriptor);
    tsOpen* open = found == mOpen.end() ? nullptr : &found->second;
    if (faulted(aCall, open == nullptr ? std::string() : open->path, aRequest))
    {
        return nullptr;
    }
    if (open == nullptr)
    {
        errno = EBADF;
    }
    return open;
}

// The fault is checked before the lookup, so it fires on a missing path too. A null path becomes
// "", which is found only if a node was registered there.
int tcEmulatedSystem::open(const char* apPath, int aFlags)
{
    tsLockGuard guard(mLock);
    const std::string path = apPath == nullptr ? std::string() : apPath;
    if (faulted(teCall::eeOpen, path))
    {
        return -1;
    }
    const auto device = mDevices.find(path);
    if (device == mDevices.end())
    {
        return fail(ENOENT);
    }
    // Only the access-mode bits are compared: O_RDWR | O_CLOEXEC opens a read-write node, O_RDONLY
    // is refused with EACCES.
    if ((aFlags & O_ACCMODE) != device->second->accessMode())
    {
        return fail(EACCES);
    }
    std::unique_ptr<tcOpenFile> file = device->second->open(aFlags);
    if (!file)
    {
        // The node has set errno.
        return -1;
    }
    // Descriptors rise from 1000 and are never reused, so a stale one fails with EBADF instead of
    // reaching another file.
    const int descriptor = mNextDescriptor++;
    mOpen[descriptor] = {path, device->second.get(), std::move(file)};
    return descriptor;
}

// The descriptor is erased before the fault check, so a failed close still releases it.
int tcEmulatedSystem::close(int aDescriptor)
{
    tsLockGuard guard(mLock);
    const auto found = mOpen.find(aDescriptor);
    const std::string path = found == mOpen.end() ? std::string() : found->second.path;
    if (found != mOpen.end())
    {
        mOpen.erase(found);
    }
    if (faulted(teCall::eeClose, path))
    {
        return -1;
    }
    return path.empty() ? fail(EBADF) : 0;
}

int tcEmulatedSystem::ioctl(int aDescriptor, unsigned long aRequest, void* apArgument)
{
    tsLockGuard guard(mLock);
    tsOpen* open = admitted(teCall::eeIoctl, aDescriptor, aRequest);
    return open == nullptr ? -1 : open->file->ioctl(aRequest, apArgument);
}

ssize_t tcEmulatedSystem::read(int aDescriptor, void* apBuffer, std::size_t aLength)
{
    tsLockGuard guard(mLock);
    tsOpen* open = admitted(teCall::eeRead, aDescriptor);
    return open == nullptr ? -1 : open->file->read(apBuffer, aLength);
}

ssize_t tcEmulatedSystem::write(int aDescriptor, const void* apBuffer, std::size_t aLength)
{
    tsLockGuard guard(mLock);
    tsOpen* open = admitted(teCall::eeWrite, aDescriptor);
    return open == nullptr ? -1 : open->file->write(apBuffer, aLength);
}

// A failure reaches the caller as MAP_FAILED, whatever the file returned, as mmap's contract
// requires.
void* tcEmulatedSystem::mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset)
{
    tsLockGuard guard(mLock);
    tsOpen* open = admitted(teCall::eeMmap, aDescriptor);
    void* address = open == nullptr ? nullptr : open->file->mmap(aLength, aProtection, aFlags, aOffset);
    if (address == nullptr)
    {
        return MAP_FAILED;
    }
    // The node is recorded with the mapping, so munmap reaches it even after the descriptor is
    // closed or its path removed.
    mMappings[address] = {aLength, open->node};
    return address;
}

// Only the exact address and length of a recorded mapping are accepted; the record is dropped even
// when the node reports an error.
int tcEmulatedSystem::munmap(void* apAddress, std::size_t aLength)
{
    tsLockGuard guard(mLock);
    const auto mapping = mMappings.find(apAddress);
    if (mapping == mMappings.end() || mapping->second.length != aLength)
    {
        return fail(EINVAL);
    }
    const int error = mapping->second.node->unmap(apAddress, aLength);
    mMappings.erase(mapping);
    return error == 0 ? 0 : fail(error);
}

// A relaxed atomic access to the mapped word, so that concurrent threads do not make a data race
// of it.
std::uint32_t tcEmulatedSystem::readRegister(const volatile std::uint32_t* apRegister)
{
    return __atomic_load_n(apRegister, __ATOMIC_RELAXED);
}

void tcEmulatedSystem::writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue)
{
    __atomic_store_n(apRegister, aValue, __ATOMIC_RELAXED);
}

// Only a single descriptor is served; any other count is EINVAL.
int tcEmulatedSystem::poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs)
{
    tsLockGuard guard(mLock);
    if (aCount != 1)
    {
        return fail(EINVAL);
    }
    pollfd& watched = apDescriptors[0];
    const auto found = mOpen.find(watched.fd);
    if (found == mOpen.end())
    {
        // Like the kernel, an unknown descriptor is reported as POLLNVAL with a count of 1, not as
        // a failure; no fault is taken for it.
        logCall({teCall::eePoll, std::string(), 0});
        watched.revents = POLLNVAL;
        return 1;
    }
    if (faulted(teCall::eePoll, found->second.path))
    {
        return -1;
    }
    return found->second.file->poll(watched, aTimeoutMs);
}

// The lock is released before advance(), which takes it itself and, in a derived board, runs the
// models through the elapsed time.
int tcEmulatedSystem::usleep(useconds_t aMicroseconds)
{
    bool cut = false;
    {
        tsLockGuard guard(mLock);
        cut = interrupted(teCall::eeSleep, kSleepPath);
    }
    // An interrupted usleep has slept part of its time and cannot say how much.
    advance(static_cast<std::int64_t>(cut ? aMicroseconds / 2 : aMicroseconds));
    return cut ? fail(EINTR) : 0;
}

// {0, 1500} asks for 2 µs; cut short it sleeps 1 µs and leaves {0, 1000} in apRemaining.
int tcEmulatedSystem::nanosleep(const timespec* apRequest, timespec* apRemaining)
{
    if (apRequest == nullptr || apRequest->tv_sec < 0 || apRequest->tv_nsec < 0 || apRequest->tv_nsec >= 1000000000)
    {
        return fail(EINVAL);
    }
    bool cut = false;
    {
        tsLockGuard guard(mLock);
        cut = interrupted(teCall::eeSleep, kSleepPath);
    }
    // Rounded up to whole microseconds, the clock's unit; seconds beyond the clock's limit are as far as the limit.
    const std::int64_t requested =
        apRequest->tv_sec >= kClockLimitUs / 1000000
            ? kClockLimitUs
            : static_cast<std::int64_t>(apRequest->tv_sec) * 1000000 + (apRequest->tv_nsec + 999) / 1000;
    const std::int64_t slept = cut ? requested / 2 : requested;
    advance(slept);
    if (apRemaining != nullptr)
    {
        const std::int64_t left = requested - slept;
        *apRemaining = timespec{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
    }
    return cut ? fail(EINTR) : 0;
}

// The base system has no lines: lookups fail with ENOENT, requests with EINVAL and line calls with
// EPERM.
int tcEmulatedSystem::gpioFind(const char* /*apName*/) { return fail(ENOENT); }

int tcEmulatedSystem::gpioRequestOutput(int /*aLine*/, int /*aValue*/) { return fail(EINVAL); }

int tcEmulatedSystem::gpioRequestInput(int /*aLine*/) { return fail(EINVAL); }

int tcEmulatedSystem::gpioRequestEvents(int /*aLine*/, platform::teGpioEdge /*aEdge*/) { return fail(EINVAL); }

int tcEmulatedSystem::gpioSetValue(int /*aLine*/, int /*aValue*/) { return fail(EPERM); }

int tcEmulatedSystem::gpioGetValue(int /*aLine*/) { return fail(EPERM); }

int tcEmulatedSystem::gpioWaitEvent(int /*aLine*/, std::int64_t /*aTimeoutUs*/, int& /*aValue*/) { return fail(EPERM); }

int tcEmulatedSystem::gpioRelease(int /*aLine*/) { return fail(EPERM); }

}  // namespace emu
