// Tests of tcSPIMMMasterBridge against an emulated spidev: the bytes on the wire, unframing, failures, buffers.
#include "regbridge/spi_mm_master_bridge.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/regbridge/allocation_watch.h"
#include "tests/regbridge/emulated_spidev.h"
#include "tests/tool_support/captured_run.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Call = teSpidevCall;

// Fill for bytes the bridge should not write, so any write past the size, or on a failed exchange,
// shows as a changed value.
constexpr unsigned char kUntouched = 0xEE;

// The bridge's calls reach the emulated system with the allocation watch paused, so only the bridge's allocations
// count.
class tcUnwatchedSpidevSystem : public tcSpidevSystem
{
public:
    int open(const char* apPath, int aFlags) override
    {
        // The pause lasts until the forwarding call returns. Allocations made inside the emulator
        // are therefore left out of any active tcAllocationWatch count, while the bridge's own
        // allocations are kept.
        tcAllocationPause pause;
        return tcSpidevSystem::open(apPath, aFlags);
    }
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override
    {
        tcAllocationPause pause;
        return tcSpidevSystem::ioctl(aDescriptor, aRequest, apArgument);
    }
    int close(int aDescriptor) override
    {
        tcAllocationPause pause;
        return tcSpidevSystem::close(aDescriptor);
    }
};

// Members are built in declaration order. The emulated system comes first, so the bridge's calls
// reach it, then a reference to its node, then a bridge whose buffers take up to 1024 data bytes.
// SetUp opens and configures the bridge before each test.
class SpiBridge : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(mBridge.initialize(), 0); }

    // Reads 4 bytes at aAddress into a buffer of 8 that starts out untouched, so overruns show.
    Bytes read(unsigned aAddress = 0x10)
    {
        Bytes data(8, kUntouched);
        // The status is checked here, so callers of read look only at the returned bytes.
        EXPECT_EQ(mBridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 4, aAddress, data.data()), 0);
        return data;
    }

    tcSpidevSystem mBus;
    tcEmulatedSpidev& mSpidev = mBus.spidev();
    tcSPIMMMasterBridge mBridge{"/dev/spidev0.0", 1024};
};

// Each message, command or response, goes at 5 MHz with 8-bit words, no delay and no chip-select
// change.
void ExpectMessageSettings(const tcEmulatedSpidev::tsMessage& arMessage)
{
    EXPECT_EQ(arMessage.speedHz, 5000000u);
    EXPECT_EQ(arMessage.bitsPerWord, 8u);
    EXPECT_EQ(arMessage.delayUsecs, 0u);
    EXPECT_EQ(arMessage.csChange, 0u);
}

// The response length is 4 × (expected bytes + 2): here 4 × (4 + 2) = 24 idle 0x4A bytes are
// clocked out while the answer is read in. The command message receives nothing.
TEST_F(SpiBridge, ReadSendsTheRequestThenClocksIdleBytesForTheResponse)
{
    read(0x10);

    ASSERT_EQ(mSpidev.messages().size(), 2u);
    const auto& command = mSpidev.messages()[0];
    EXPECT_EQ(command.transmitted, (Bytes{0x7A, 0x7C, 0x00, 0x10, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x7B, 0x10}));
    EXPECT_FALSE(command.receives);
    ExpectMessageSettings(command);
    const auto& response = mSpidev.messages()[1];
    EXPECT_EQ(response.length, 24u);
    EXPECT_EQ(response.transmitted, Bytes(24, 0x4A));
    EXPECT_TRUE(response.receives);
    ExpectMessageSettings(response);
}

// Two escape layers show. On the packet layer, 0x7A to 0x7D become 0x7D followed by the byte with
// bit 0x20 flipped (0x7B → 7D 5B). On the SPI layer, 0x4A and 0x4D become 0x4D followed by the
// byte with 0x20 flipped (0x4A → 4D 6A). The 0x7B end marker precedes the last byte, which is
// escaped after it. In the third case the address 0x7A4D7D4A becomes 7D 5A, 4D 6D, 7D 5D, 4D 6A.
TEST_F(SpiBridge, WriteSendsHeaderAndDataLeastSignificantFirstWithPacketAndSpiEscapes)
{
    struct tsCase
    {
        unsigned address;
        Bytes data;
        Bytes command;
    };
    const tsCase cases[] = {
        {4,
         {0x78, 0x56, 0x34, 0x12},
         {0x7A, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x78, 0x56, 0x34, 0x7B, 0x12}},
        // 0x4A7B0000: 7B is escaped on the packet layer, the last byte 4A on the SPI layer.
        {0,
         {0x00, 0x00, 0x7B, 0x4A},
         {0x7A, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7D, 0x5B, 0x7B, 0x4D, 0x6A}},
        // Special bytes in the header are escaped too, and a 4D on the SPI layer.
        {0x7A4D7D4A, {0x01, 0x02, 0x03, 0x04}, {0x7A, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x7D, 0x5A, 0x4D,
                                                0x6D, 0x7D, 0x5D, 0x4D, 0x6A, 0x01, 0x02, 0x03, 0x7B, 0x04}},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.address);
        // A system constructed later takes the calls from the fixture's, so each case starts with
        // no messages recorded.
        tcSpidevSystem bus;
        tcSPIMMMasterBridge bridge("/dev/spidev0.0", 1024);
        ASSERT_EQ(bridge.initialize(), 0);
        Bytes data = test.data;
        EXPECT_EQ(bridge.transaction(tcSPIMMMasterBridge::kWriteFixedAddress, 4, test.address, data.data()), 0);
        ASSERT_EQ(bus.spidev().messages().size(), 2u);
        EXPECT_EQ(bus.spidev().messages()[0].transmitted, test.command);
        // The write's response phase is 24 bytes here, as it is for the 1-byte write in the next
        // test: the length for a four-byte answer, not for the write size.
        EXPECT_EQ(bus.spidev().messages()[1].length, 24u);
    }
}

TEST_F(SpiBridge, HeaderCarriesTheCodeAndSixteenBitSize)
{
    Bytes data(0x102, 0x00);
    // data also serves the following write: no response is queued, so the read leaves it zero and
    // the write's single data byte is 0x00.
    EXPECT_EQ(mBridge.transaction(tcSPIMMMasterBridge::kReadIncrementingAddress, 0x102, 0xAABBCCDD, data.data()), 0);
    EXPECT_EQ(mBridge.transaction(tcSPIMMMasterBridge::kWriteIncrementingAddress, 1, 0x01020304, data.data()), 0);

    ASSERT_EQ(mSpidev.messages().size(), 4u);
    // The incrementing read puts its code 0x14 in the fourth byte, the size 0x102 as 01 02 and the
    // address AA BB CC DD high byte first. Its response phase is 4 × (0x102 + 2) = 1040 bytes.
    EXPECT_EQ(mSpidev.messages()[0].transmitted,
              (Bytes{0x7A, 0x7C, 0x00, 0x14, 0x00, 0x01, 0x02, 0xAA, 0xBB, 0xCC, 0x7B, 0xDD}));
    EXPECT_EQ(mSpidev.messages()[1].length, 4u * (0x102 + 2));
    // Write code 0x04, size 00 01 and address 01 02 03 04, then the one data byte after 0x7B.
    EXPECT_EQ(mSpidev.messages()[2].transmitted,
              (Bytes{0x7A, 0x7C, 0x00, 0x04, 0x00, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04, 0x7B, 0x00}));
    EXPECT_EQ(mSpidev.messages()[3].length, 24u);
}

// Each case queues what the node returns during the response phase. Only the bytes decoded before
// the packet ends or the input runs out are stored, and the read is complete only when all four
// arrived.
TEST(SpiBridgeUnframing, ResponsePhaseBytesGiveTheReadData)
{
    struct tsCase
    {
        const char* name;
        Bytes received;  // the response phase; idle bytes follow
        Bytes data;      // what the 4-byte read stores
    };
    // Twelve data bytes fill the 2 x (4 + 2) bytes that are examined.
    const Bytes lateStart{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x7A, 0x01, 0x02, 0x03, 0x7B, 0x04};
    // A 24-byte response, the whole read response phase, whose last clocked byte is an SPI escape
    // with nothing left to follow it. The 0x4A padding is idle and skipped.
    Bytes escapeAtTheEnd{0x7A, 0x01, 0x02, 0x03};
    escapeAtTheEnd.resize(23, 0x4A);
    escapeAtTheEnd.push_back(0x4D);
    const tsCase cases[] = {
        {"idle and SPI escapes removed",
         {0x4A, 0x4A, 0x7A, 0x4D, 0x6A, 0x11, 0x22, 0x7B, 0x33},
         {0x4A, 0x11, 0x22, 0x33}},
        {"packet escapes", {0x7A, 0x7D, 0x5A, 0x7D, 0x5B, 0x7D, 0x5C, 0x7B, 0x7D, 0x5D}, {0x7A, 0x7B, 0x7C, 0x7D}},
        {"SPI escape byte as data", {0x7A, 0x4D, 0x6D, 0x01, 0x02, 0x7B, 0x03}, {0x4D, 0x01, 0x02, 0x03}},
        {"bytes before the start ignored", {0x11, 0x22, 0x7A, 0x01, 0x02, 0x03, 0x7B, 0x04}, {0x01, 0x02, 0x03, 0x04}},
        {"stops after the read size", {0x7A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x7B, 0x07}, {0x01, 0x02, 0x03, 0x04}},
        {"early end of packet", {0x7A, 0x01, 0x7B, 0x02}, {0x01, 0x02}},
        {"end of packet with nothing after it", {0x7A, 0x01, 0x02, 0x03, 0x7B}, {0x01, 0x02, 0x03}},
        {"no start of packet", {0x01, 0x02, 0x03, 0x04, 0x7B, 0x05}, {}},
        {"start of packet last", {0x01, 0x7A}, {}},
        {"packet escape last", {0x7A, 0x01, 0x02, 0x03, 0x7D}, {0x01, 0x02, 0x03}},
        {"escaped last byte missing", {0x7A, 0x01, 0x02, 0x03, 0x7B, 0x7D}, {0x01, 0x02, 0x03}},
        {"only idle bytes", {}, {}},
        {"start beyond the examined bytes", lateStart, {}},
        {"SPI escape as the last clocked byte", escapeAtTheEnd, {0x01, 0x02, 0x03}},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcSpidevSystem bus;
        bus.spidev().queueResponse(test.received);
        tcSPIMMMasterBridge bridge("/dev/spidev0.0", 1024);
        ASSERT_EQ(bridge.initialize(), 0);
        // Eight bytes for a four-byte read: the upper four must stay untouched, and so must any of
        // the lower four that were not decoded.
        Bytes data(8, kUntouched);
        EXPECT_EQ(bridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 4, 0x10, data.data()), 0);

        Bytes expected = test.data;
        expected.resize(8, kUntouched);
        EXPECT_EQ(data, expected);
        EXPECT_EQ(bridge.lastTransactionComplete(), test.data.size() == 4);
    }
}

TEST_F(SpiBridge, WriteIsCompleteOnlyWithTheBridgesFourByteResponse)
{
    Bytes value{0x78, 0x56, 0x34, 0x12};
    mSpidev.queueResponse({0x4A, 0x7A, 0x84, 0x00, 0x00, 0x7B, 0x04});
    mBridge.transaction(tcSPIMMMasterBridge::kWriteFixedAddress, 4, 4, value.data());
    EXPECT_TRUE(mBridge.lastTransactionComplete());

    // No response is queued, so this write gets only idle bytes and is not confirmed, even though
    // it was sent.
    mBridge.transaction(tcSPIMMMasterBridge::kWriteFixedAddress, 4, 4, value.data());
    EXPECT_FALSE(mBridge.lastTransactionComplete());
}

TEST_F(SpiBridge, FailingPhaseIsReportedAndLeavesTheDataAlone)
{
    struct tsCase
    {
        int failingMessage;
        std::size_t messagesSent;
        std::string out;
    };
    // failCall counts from when it is registered. Occurrence 1 is the next exchange's command
    // message; occurrence 2 is its response message, after one message has gone out.
    const tsCase cases[] = {
        {1, 0, kTransferText + ": error transmitting command packet\n"},
        {2, 1, kTransferText + ": error getting response packet\n"},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.failingMessage);
        tcSpidevSystem bus;
        tcSPIMMMasterBridge bridge("/dev/spidev0.0", 1024);
        ASSERT_EQ(bridge.initialize(), 0);
        // A complete response first, so a failed exchange that decoded stale bytes would show.
        bus.spidev().queueResponse({0x7A, 0x01, 0x02, 0x03, 0x7B, 0x04});
        Bytes data(4, 0x00);
        bridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 4, 0x10, data.data());
        ASSERT_TRUE(bridge.lastTransactionComplete());
        bus.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EIO, test.failingMessage);

        Bytes again(4, kUntouched);
        const tsCapturedRun run =
            Capture([&] { return bridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 4, 0x10, again.data()); });

        // A failed phase still returns 0. The failure shows only in the printed message and in
        // lastTransactionComplete, and the caller's buffer is not written.
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.out, test.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(again, Bytes(4, kUntouched));
        EXPECT_FALSE(bridge.lastTransactionComplete());
        // The two messages of the first read, plus what the failing exchange sent before its
        // failure.
        EXPECT_EQ(bus.spidev().messages().size(), 2 + test.messagesSent);
    }
}

// Without initialize there is no descriptor, so spi_transfer refuses before any system call and
// returns -1.
TEST(SpiBridgeTransfer, WithoutAnOpenDeviceNothingIsSent)
{
    tcSpidevSystem bus;
    tcSPIMMMasterBridge bridge("/dev/spidev0.0", 1024);

    const tsCapturedRun run = Capture([&] { return bridge.spi_transfer(12, 24); });

    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.out, kTransferText + ": No spidev file opened\n");
    EXPECT_TRUE(bus.spidevCalls().empty());
}

// 0x08 and 0x01 are not among the named codes and are refused. Any size above the 1024 the bridge
// was built for is refused too, for reads and writes alike.
TEST_F(SpiBridge, RefusedTransactionsSendNothing)
{
    Bytes data(0x10000, 0x00);
    EXPECT_EQ(mBridge.transaction(0x08, 4, 0, data.data()), -1);
    EXPECT_EQ(mBridge.transaction(0x01, 4, 0, data.data()), -1);
    EXPECT_EQ(mBridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 1025, 0, data.data()), -1);
    EXPECT_EQ(mBridge.transaction(tcSPIMMMasterBridge::kWriteFixedAddress, 1025, 0, data.data()), -1);

    // The header holds 16 bits of size and spidev carries 4096 bytes a message, whatever the buffers could take.
    tcSpidevSystem bus;
    tcSPIMMMasterBridge large("/dev/spidev0.0", 0x10000);
    ASSERT_EQ(large.initialize(), 0);
    // 0x10000 does not fit the 16-bit size field. 0xFFFF fits it but not the spidev message limit.
    // kMaxSpidevDataSize is the largest read accepted, and its two messages are the only ones sent
    // here.
    EXPECT_EQ(large.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 0x10000, 0, data.data()), -1);
    EXPECT_EQ(large.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 0xFFFF, 0, data.data()), -1);
    EXPECT_EQ(large.transaction(tcSPIMMMasterBridge::kReadFixedAddress, tcSPIMMMasterBridge::kMaxSpidevDataSize + 1, 0,
                                data.data()),
              -1);
    EXPECT_EQ(large.transaction(tcSPIMMMasterBridge::kReadFixedAddress, tcSPIMMMasterBridge::kMaxSpidevDataSize, 0,
                                data.data()),
              0);

    // A bridge that was never initialized refuses every transaction.
    tcSPIMMMasterBridge uninitialized("/dev/spidev0.0", 1024);
    EXPECT_EQ(uninitialized.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 4, 0, data.data()), -1);

    // Refusals happen before anything is sent and never mark a transaction complete.
    EXPECT_TRUE(mSpidev.messages().empty());
    EXPECT_EQ(bus.spidev().messages().size(), 2u);
    EXPECT_FALSE(mBridge.lastTransactionComplete());
}

// Each opening writes mode 1 and reads it back. A second initialize closes the old descriptor
// before reopening, and destruction closes the last one.
TEST(SpiBridgeInitialize, OpensReadWriteAndSetsModeOne)
{
    tcSpidevSystem bus;
    {
        tcSPIMMMasterBridge bridge("/dev/spidev0.0", 1024);
        EXPECT_TRUE(bus.spidevCalls().empty());
        EXPECT_EQ(bridge.initialize(), 0);
        EXPECT_EQ(bus.spidev().mode(), 1u);
        EXPECT_EQ(bus.openDescriptors(), 1);
        // A second initialize reopens without leaving the first descriptor behind.
        EXPECT_EQ(bridge.initialize(), 0);
        EXPECT_EQ(bus.openDescriptors(), 1);
    }
    EXPECT_EQ(bus.openDescriptors(), 0);
    EXPECT_EQ(bus.spidevCalls(), (std::vector<Call>{Call::eeOpen, Call::eeWriteMode, Call::eeReadMode, Call::eeClose,
                                                    Call::eeOpen, Call::eeWriteMode, Call::eeReadMode, Call::eeClose}));
}

TEST(SpiBridgeInitialize, FailuresNameTheFailingStep)
{
    struct tsCase
    {
        const char* name;
        std::string devicePath;
        emu::teCall failing;
        int occurrence;  // of the failing call on the node
        int error;       // 0: nothing is made to fail
        int result;
        std::string err;
    };
    // Errors are injected only on /dev/spidev0.0. The missing-device and empty-path cases inject
    // nothing (error 0) and fail through the path alone, the empty one at the mode step with
    // EBADF.
    const tsCase cases[] = {
        {"device missing", "/dev/spidev9.9", emu::teCall::eeClose, 1, 0, -1,
         "int tcSPIMMMasterBridge::initialize(): Problem opening spidev file: No such file or directory\n"
         "int tcSPIMMMasterBridge::initialize(): spidev file tried: /dev/spidev9.9\n"},
        {"open refused", "/dev/spidev0.0", emu::teCall::eeOpen, 1, EACCES, -1,
         "int tcSPIMMMasterBridge::initialize(): Problem opening spidev file: Permission denied\n"
         "int tcSPIMMMasterBridge::initialize(): spidev file tried: /dev/spidev0.0\n"},
        {"mode not settable", "/dev/spidev0.0", emu::teCall::eeIoctl, tcSpidevSystem::kModeWriteIoctl, EINVAL, -1,
         "can't set spi mode: Invalid argument\n"},
        {"mode not readable", "/dev/spidev0.0", emu::teCall::eeIoctl, tcSpidevSystem::kModeReadIoctl, EIO, -1,
         "can't set spi mode: Input/output error\n"},
        {"empty path", "", emu::teCall::eeClose, 1, 0, -1, "can't set spi mode: Bad file descriptor\n"},
    };
    for (const tsCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        tcSpidevSystem bus;
        if (test.error != 0)
        {
            bus.failCall(test.failing, "/dev/spidev0.0", test.error, test.occurrence);
        }
        {
            tcSPIMMMasterBridge bridge(test.devicePath, 1024);
            const tsCapturedRun run = Capture([&] { return bridge.initialize(); });
            EXPECT_EQ(run.result, test.result);
            EXPECT_EQ(run.err, test.err);
            EXPECT_EQ(run.out, "");
        }
        // A failing initialize leaves no descriptor behind and sends no message.
        EXPECT_EQ(bus.openDescriptors(), 0);
        EXPECT_TRUE(bus.spidev().messages().empty());
    }
}

TEST(SpiBridgeInitialize, AnyBufferThatCannotBeAllocatedFailsIt)
{
    // initialize makes six allocations (see the cost test below), so each is failed once in turn.
    // Every such failure returns -2 and leaves a bridge that refuses transactions without sending.
    for (std::size_t failing = 1; failing <= 6; ++failing)
    {
        SCOPED_TRACE(failing);
        tcUnwatchedSpidevSystem bus;
        tcSPIMMMasterBridge bridge("/dev/spidev0.0", 1024);
        const tsCapturedRun run = Capture(
            [&]
            {
                tcAllocationWatch watch;
                watch.failAllocation(failing);
                return bridge.initialize();
            });
        EXPECT_EQ(run.result, -2);
        EXPECT_EQ(run.out, "int tcSPIMMMasterBridge::initialize(): : could not allocate buffers\n");
        Bytes data(4, 0x00);
        EXPECT_EQ(bridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 4, 0x10, data.data()), -1);
        EXPECT_TRUE(bus.spidev().messages().empty());
    }
}

TEST(SpiBridgeCost, BuffersComeOnlyFromInitializeAndEachAccessIsTwoMessages)
{
    tcUnwatchedSpidevSystem bus;
    tcSPIMMMasterBridge bridge("/dev/spidev0.0", 1024);
    std::size_t initializeAllocations = 0;
    {
        tcAllocationWatch watch;
        ASSERT_EQ(bridge.initialize(), 0);
        initializeAllocations = watch.count();
    }
    // All buffers come from initialize: six allocations, and none per transaction below.
    EXPECT_EQ(initializeAllocations, 6u);

    // The queue alternates a write answer and a read answer, matching the order of the
    // transactions below, so every one of the 200 is complete.
    constexpr int kAccesses = 100;
    for (int access = 0; access < kAccesses; ++access)
    {
        bus.spidev().queueResponse({0x7A, 0x84, 0x00, 0x00, 0x7B, 0x04});
        bus.spidev().queueResponse({0x7A, 0x01, 0x02, 0x03, 0x7B, 0x04});
    }
    Bytes data{0x78, 0x56, 0x34, 0x12};
    int complete = 0;
    std::size_t transactionAllocations = 0;
    {
        tcAllocationWatch watch;
        for (int access = 0; access < kAccesses; ++access)
        {
            bridge.transaction(tcSPIMMMasterBridge::kWriteFixedAddress, 4, 4, data.data());
            complete += bridge.lastTransactionComplete();
            bridge.transaction(tcSPIMMMasterBridge::kReadFixedAddress, 4, 4, data.data());
            complete += bridge.lastTransactionComplete();
        }
        transactionAllocations = watch.count();
    }
    EXPECT_EQ(transactionAllocations, 0u);
    EXPECT_EQ(complete, 2 * kAccesses);
    // Two messages per transaction give 4 × 100 = 400. Three more calls, for open, mode write and
    // mode read, complete the count; there is no close while the bridge lives.
    EXPECT_EQ(bus.calls(Call::eeMessage), 4 * kAccesses);
    EXPECT_EQ(bus.spidevCalls().size(), 3u + 4 * kAccesses);
}
}  // namespace
