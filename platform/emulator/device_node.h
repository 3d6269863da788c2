// emu::tcDeviceNode and emu::tcOpenFile: a device of the emulated board behind a path, and one open of it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace emu
{

// One open descriptor. Each call has the contract of the system call it stands for: failures return -1 (mmap:
// nullptr) with errno set. What a device does not do fails as the kernel's driver would.
class tcOpenFile
{
public:
    virtual ~tcOpenFile() = default;
    virtual int ioctl(unsigned long /*aRequest*/, void* /*apArgument*/) { return fail(ENOTTY); }
    virtual ssize_t read(void* /*apBuffer*/, std::size_t /*aLength*/) { return fail(EINVAL); }
    virtual ssize_t write(const void* /*apBuffer*/, std::size_t /*aLength*/) { return fail(EINVAL); }
    virtual void* mmap(std::size_t /*aLength*/, int /*aProtection*/, int /*aFlags*/, std::uint64_t /*aOffset*/)
    {
        errno = ENODEV;
        return nullptr;
    }
    // Fills aDescriptor.revents, waiting up to aTimeoutMs (negative: without limit); the count of ready descriptors.
    virtual int poll(pollfd& aDescriptor, int /*aTimeoutMs*/)
    {
        aDescriptor.revents = POLLNVAL;
        return 1;
    }

    static int fail(int aError)
    {
        errno = aError;
        return -1;
    }
};

// The file of a node that keeps one state for all its opens: every ioctl is the node's ioctl(aRequest, apArgument).
template <typename tNode>
class tcNodeIoctlFile : public tcOpenFile
{
public:
    explicit tcNodeIoctlFile(tNode& arNode)
        : mNode(arNode)
    {
    }
    int ioctl(unsigned long aRequest, void* apArgument) override { return mNode.ioctl(aRequest, apArgument); }

private:
    tNode& mNode;
};

// A device node: registered with the emulated system under its path, it answers each open with a file of its own.
class tcDeviceNode
{
public:
    virtual ~tcDeviceNode() = default;
    // The one access mode (O_RDWR, O_RDONLY) in which the node opens; any other is refused with EACCES.
    virtual int accessMode() const { return O_RDWR; }
    // nullptr with errno set when the open is refused.
    virtual std::unique_ptr<tcOpenFile> open(int aFlags) = 0;
    // munmap of exactly a range that one of its files mapped: 0 or an errno value.
    virtual int unmap(void* /*apAddress*/, std::size_t /*aLength*/) { return EINVAL; }
};

}  // namespace emu
