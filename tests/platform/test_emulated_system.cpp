// Tests of the emulated system on its own: nodes by path, descriptors, the call log and the Nth-call faults.
#include "emulator/emulated_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Two registered paths, so that a fault set on one path can be shown not to count calls made on
// the other.
constexpr const char kNode[] = "/dev/node0";
constexpr const char kOtherNode[] = "/dev/node1";
// The only request the counting node answers with 7; it answers every other request with ENOTTY.
constexpr unsigned long kKnownRequest = 0x1234;

// A node whose ioctl answers the known request with 7 and whose file maps one block of memory.
class tcCountingNode : public emu::tcDeviceNode
{
public:
    // Each open builds a new file bound to this node, so all descriptors on one path share its
    // counter, memory and unmap list. The flags are ignored here, so the EACCES for a read-only
    // open in the first test comes from the emulated system itself.
    std::unique_ptr<emu::tcOpenFile> open(int /*aFlags*/) override { return std::make_unique<tcFile>(*this); }
    int unmap(void* apAddress, std::size_t aLength) override
    {
        // Every address the node is asked to unmap is recorded, even with a wrong length, so a
        // test can tell whether the system passed a munmap on to the node at all.
        unmapped.push_back(apAddress);
        // It returns an error number rather than -1. Only the whole 16-byte array counts as a
        // valid length.
        return aLength == sizeof memory ? 0 : EINVAL;
    }

    // Counts only the ioctls that reach the node, unknown requests included; a call failed by an
    // injected fault stops before it and is not counted.
    int ioctls = 0;
    // Four 32-bit words, so 16 bytes: the only length that mmap and unmap accept.
    std::array<std::uint32_t, 4> memory{};
    std::vector<void*> unmapped;

private:
    class tcFile : public emu::tcOpenFile
    {
    public:
        explicit tcFile(tcCountingNode& arNode)
            : mNode(arNode)
        {
        }
        int ioctl(unsigned long aRequest, void* /*apArgument*/) override
        {
            ++mNode.ioctls;
            // An unknown request, such as kKnownRequest + 1, comes back from the system as -1 with
            // errno ENOTTY, as the first test checks.
            return aRequest == kKnownRequest ? 7 : fail(ENOTTY);
        }
        void* mmap(std::size_t aLength, int /*aProtection*/, int /*aFlags*/, std::uint64_t /*aOffset*/) override
        {
            // The node's own array is handed out as the mapping, so register writes through the
            // mapping land in memory that the test can read. Any other length gives nullptr, which
            // the system turns into MAP_FAILED.
            return aLength == sizeof mNode.memory ? mNode.memory.data() : nullptr;
        }

    private:
        // A reference, not ownership: the node, owned by the system after addDevice, must outlive
        // every file opened on it.
        tcCountingNode& mNode;
    };
};

class tcEmulatedSystemTest : public testing::Test
{
protected:
    tcEmulatedSystemTest()
    {
        // The raw pointer is taken before ownership moves into the system. It stays valid for as
        // long as mSystem holds the node, which is the whole test.
        auto node = std::make_unique<tcCountingNode>();
        mNode = node.get();
        mSystem.addDevice(kNode, std::move(node));
        // The second node is reached only through its path and has no pointer kept, so its ioctls
        // never show up in mNode->ioctls.
        mSystem.addDevice(kOtherNode, std::make_unique<tcCountingNode>());
    }

    // The results of aCount ioctls with the known request on aDescriptor.
    std::vector<int> ioctls(int aDescriptor, int aCount)
    {
        std::vector<int> results;
        // aCount is never negative in these tests, so the cast to size_t cannot wrap.
        results.reserve(static_cast<std::size_t>(aCount));
        for (int call = 0; call < aCount; ++call)
        {
            results.push_back(mSystem.ioctl(aDescriptor, kKnownRequest, nullptr));
        }
        return results;
    }

    emu::tcEmulatedSystem mSystem;
    tcCountingNode* mNode = nullptr;
};

TEST_F(tcEmulatedSystemTest, OpensOnlyRegisteredNodesReadWrite)
{
    // Order of checks: an unregistered path gives ENOENT, and a registered one opened read-only
    // gives EACCES. Only read-write opens succeed, and extra flags such as O_SYNC do not stop
    // them.
    EXPECT_EQ(mSystem.open("/dev/absent", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(mSystem.open(kNode, O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
    const int descriptor = mSystem.open(kNode, O_RDWR | O_SYNC);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(mSystem.openDescriptors(), 1);
    EXPECT_EQ(mSystem.ioctl(descriptor, kKnownRequest + 1, nullptr), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(mSystem.close(descriptor), 0);
    // A second close of the same number is refused with EBADF, so a descriptor is released only
    // once.
    EXPECT_EQ(mSystem.close(descriptor), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(mSystem.ioctl(descriptor, kKnownRequest, nullptr), -1);
    EXPECT_EQ(errno, EBADF);
    // Both failed calls after the close left the count of open descriptors at zero.
    EXPECT_EQ(mSystem.openDescriptors(), 0);
}

TEST_F(tcEmulatedSystemTest, TheNthCallOnThePathFailsCountedFromTheInjection)
{
    const int descriptor = mSystem.open(kNode, O_RDWR);
    const int other = mSystem.open(kOtherNode, O_RDWR);
    // This call comes before the injection, so it does not count toward the fault; it does raise
    // the node's count to 1.
    ASSERT_EQ(ioctls(descriptor, 1), std::vector<int>{7});

    // Fails the third ioctl on kNode counted from here, with EIO.
    mSystem.failCall(emu::teCall::eeIoctl, kNode, EIO, 3);
    // Calls on another path or of another kind do not count.
    EXPECT_EQ(ioctls(other, 4), (std::vector<int>{7, 7, 7, 7}));
    // A read fails with an EINVAL of its own, and as a different kind of call it does not advance
    // the ioctl count either.
    EXPECT_EQ(mSystem.read(descriptor, nullptr, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ioctls(descriptor, 2), (std::vector<int>{7, 7}));
    // Third ioctl on kNode since the injection: this is the one that fails.
    EXPECT_EQ(ioctls(descriptor, 1), std::vector<int>{-1});
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(ioctls(descriptor, 2), (std::vector<int>{7, 7})) << "a fault fails one call only";
    // The failing call did not reach the node.
    EXPECT_EQ(mNode->ioctls, 5);
}

TEST_F(tcEmulatedSystemTest, FaultsOnOneCallAndPathQueue)
{
    const int descriptor = mSystem.open(kNode, O_RDWR);
    // Faults on the same call and path queue up: each one counts its Nth call only from the call
    // after the previous fault fired. Here EIO takes call 1, EBUSY takes call 2, and ENXIO with N
    // = 2 skips call 3 and takes call 4.
    mSystem.failCall(emu::teCall::eeIoctl, kNode, EIO);
    mSystem.failCall(emu::teCall::eeIoctl, kNode, EBUSY);
    mSystem.failCall(emu::teCall::eeIoctl, kNode, ENXIO, 2);
    std::vector<int> errors;
    for (int call = 0; call < 5; ++call)
    {
        // Reset before every call, so a call that succeeds leaves 0 in the list; this relies on a
        // successful ioctl not setting errno.
        errno = 0;
        mSystem.ioctl(descriptor, kKnownRequest, nullptr);
        errors.push_back(errno);
    }
    EXPECT_EQ(errors, (std::vector<int>{EIO, EBUSY, 0, ENXIO, 0}));
}

TEST_F(tcEmulatedSystemTest, AFailingOpenMakesNoDescriptorAndAFailingCloseStillReleasesIt)
{
    mSystem.failCall(emu::teCall::eeOpen, kNode, EACCES);
    EXPECT_EQ(mSystem.open(kNode, O_RDWR), -1);
    EXPECT_EQ(errno, EACCES);
    // The failed open allocated no descriptor at all, so nothing leaks and nothing needs closing.
    EXPECT_EQ(mSystem.openDescriptors(), 0);

    const int descriptor = mSystem.open(kNode, O_RDWR);
    mSystem.failCall(emu::teCall::eeClose, kNode, EINTR);
    // The injected close fault still releases the descriptor: the count drops to 0 and a second
    // close gets EBADF.
    EXPECT_EQ(mSystem.close(descriptor), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(mSystem.openDescriptors(), 0);
    EXPECT_EQ(mSystem.close(descriptor), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(tcEmulatedSystemTest, CallLogNamesThePathAndTheRequestOfEveryCallFailedOrNot)
{
    const int descriptor = mSystem.open(kNode, O_RDWR);
    mSystem.failCall(emu::teCall::eeIoctl, kNode, EIO);
    // This call fails by the injected fault, yet it is still logged.
    mSystem.ioctl(descriptor, kKnownRequest, nullptr);
    mSystem.ioctl(descriptor, kKnownRequest + 1, nullptr);
    mSystem.close(descriptor);
    // An ioctl on a closed descriptor has no path to record, so its entry carries an empty path.
    mSystem.ioctl(descriptor, kKnownRequest, nullptr);
    mSystem.open("/dev/absent", O_RDWR);

    // Open and close log a request of 0. The failing open of an absent path is logged too, with
    // the path it was asked for.
    const std::vector<emu::tsCallRecord> expected{
        {emu::teCall::eeOpen, kNode, 0},
        {emu::teCall::eeIoctl, kNode, kKnownRequest},
        {emu::teCall::eeIoctl, kNode, kKnownRequest + 1},
        {emu::teCall::eeClose, kNode, 0},
        {emu::teCall::eeIoctl, "", kKnownRequest},
        {emu::teCall::eeOpen, "/dev/absent", 0},
    };
    EXPECT_EQ(mSystem.callLog(), expected);
}

// A long run (a million SPI frames) must not grow the log without bound: it keeps the latest calls, in order.
TEST_F(tcEmulatedSystemTest, CallLogKeepsOnlyTheLatestCallsInOrder)
{
    const std::size_t extra = 10;
    // Makes 10 more calls than the log holds. Each path is different, so the test can see which
    // entries survived.
    for (std::size_t call = 0; call < emu::tcEmulatedSystem::kCallLogCapacity + extra; ++call)
    {
        mSystem.open(("/dev/absent" + std::to_string(call)).c_str(), O_RDWR);
    }
    const std::vector<emu::tsCallRecord> log = mSystem.callLog();
    ASSERT_EQ(log.size(), emu::tcEmulatedSystem::kCallLogCapacity);
    for (std::size_t index = 0; index < log.size(); ++index)
    {
        // The oldest 10 are dropped, so log[0] is "/dev/absent10" and the last entry is the last
        // open made.
        ASSERT_EQ(log[index].path, "/dev/absent" + std::to_string(index + extra));
    }
}

TEST_F(tcEmulatedSystemTest, MappingsGoBackToTheirNodeOnlyWhole)
{
    const int descriptor = mSystem.open(kNode, O_RDWR);
    // A length of 8 is not the node's whole 16 bytes, so the node returns nullptr and the system
    // reports MAP_FAILED.
    EXPECT_EQ(mSystem.mmap(8, PROT_READ, MAP_SHARED, descriptor, 0), MAP_FAILED);
    void* mapping = mSystem.mmap(sizeof mNode->memory, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    ASSERT_EQ(mapping, mNode->memory.data());
    // Closing the descriptor does not unmap; the register access and munmap below still use the
    // mapping.
    mSystem.close(descriptor);  // the mapping outlives the descriptor

    auto* registers = static_cast<volatile std::uint32_t*>(mapping);
    // Index 2 is bytes 8 to 11 of the node's array, so the write must show up in mNode->memory[2].
    mSystem.writeRegister(&registers[2], 0xA5A5A5A5);
    EXPECT_EQ(mNode->memory[2], 0xA5A5A5A5);
    EXPECT_EQ(mSystem.readRegister(&registers[2]), 0xA5A5A5A5);

    // A partial unmap is refused by the system itself, since the node's unmap list stays empty.
    EXPECT_EQ(mSystem.munmap(mapping, 4), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(mNode->unmapped.empty());
    EXPECT_EQ(mSystem.munmap(mapping, sizeof mNode->memory), 0);
    EXPECT_EQ(mNode->unmapped, std::vector<void*>{mapping});
    // After a whole unmap the system no longer knows the address, so a repeat is refused with
    // EINVAL and is not passed to the node.
    EXPECT_EQ(mSystem.munmap(mapping, sizeof mNode->memory), -1) << "already unmapped";
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(tcEmulatedSystemTest, SleepsAdvanceTheVirtualClockAtOnce)
{
    // Neither sleep blocks; each one only moves the virtual clock forward.
    EXPECT_EQ(mSystem.usleep(1500), 0);
    const timespec request{2, 1};
    timespec remaining{1, 1};
    // The remaining time is always set to zero, since a virtual sleep is never interrupted.
    EXPECT_EQ(mSystem.nanosleep(&request, &remaining), 0);
    EXPECT_EQ(remaining.tv_sec, 0);
    EXPECT_EQ(remaining.tv_nsec, 0);
    // Traced: 1500 µs, plus 2 s = 2000000 µs, plus 1 ns rounded up to a whole microsecond, gives
    // 2001501.
    EXPECT_EQ(mSystem.nowUs(), 1500 + 2000001);
    // tv_nsec must stay below one second, so 1000000000 ns is rejected with EINVAL and the clock
    // does not move.
    const timespec invalid{0, 1000000000};
    EXPECT_EQ(mSystem.nanosleep(&invalid, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(tcEmulatedSystemTest, HasNoGpioLines)
{
    EXPECT_EQ(mSystem.gpioFind("XRESET"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(mSystem.gpioRequestOutput(0, 1), -1);
    int value = 0;
    EXPECT_EQ(mSystem.gpioWaitEvent(0, 10, value), -1);
}

}  // namespace
