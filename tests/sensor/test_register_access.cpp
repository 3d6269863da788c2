// tc120MXS register access: write frames on the wire, the shadow copy, bit fields and the register lock.
#include "tests/board/sensor_map.h"
#include "tests/sensor/sensor_fixture.h"
#include "tests/support/robust_lists.h"

#include <functional>

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace
{

using tcRegisterAccessTest = tcSensorTest;
using tvBytes = std::vector<std::uint8_t>;

// One write case: the register, the value passed to writeRegister, and the five bytes expected on
// the wire.
struct tsFrameCase
{
    std::uint16_t address;
    std::uint32_t value;
    // In these cases byte 0 is 0x80 ORed with address bits 11..4, byte 1 holds address bits 3..0
    // above value bits 27..24, and bytes 2 to 4 carry value bits 23..0. For example, 0x3A with
    // 0x0A40A0 gives 0x83, 0xA0, 0x0A, 0x40, 0xA0.
    tvBytes bytes;
};

TEST_F(tcRegisterAccessTest, EachWriteIsOneFiveByteFrameAndTheShadowKeepsTheFullValue)
{
    const std::vector<tsFrameCase> cases{
        {0x003A, 0x0A40A0, {0x83, 0xA0, 0x0A, 0x40, 0xA0}},   {0x007B, 0x0FFFFFFF, {0x87, 0xBF, 0xFF, 0xFF, 0xFF}},
        {0x0012, 0xF1234567, {0x81, 0x21, 0x23, 0x45, 0x67}},  // bits 31..28 are not sent
        {0x0803, 0x5, {0x80, 0x30, 0x00, 0x00, 0x05}},         // bit 11 falls on the write bit
        {0x0003, 0x6, {0x80, 0x30, 0x00, 0x00, 0x06}},
    };
    for (const auto& c : cases)
    {
        // Counting frames around each call proves that a write is exactly one transfer, not only
        // that the last transfer matches.
        const std::size_t before = frameCount();
        sensor().writeRegister(c.address, c.value);
        ASSERT_EQ(frameCount(), before + 1) << c.address;
        EXPECT_EQ(frames().back(), c.bytes) << c.address;
    }
    // Reading back only after every write has gone out shows that no write replaced another's
    // entry and that the unsent top bits survive in the shadow.
    for (const auto& c : cases)
    {
        std::uint32_t value = 0;
        EXPECT_EQ(sensor().readShadowRegister(c.address, value).stage, tsSensorResult::eeDone);
        EXPECT_EQ(value, c.value) << c.address;  // 0x803 and 0x003 stay separate entries
    }
}

TEST_F(tcRegisterAccessTest, UnwrittenRegisterIsNotInTheShadowAndSendsNothing)
{
    // The marker value proves that eeNeverWritten leaves the output argument untouched.
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(sensor().readShadowRegister(0x10, value).stage, tsSensorResult::eeNeverWritten);
    EXPECT_EQ(value, 0xDEADBEEFU);
    EXPECT_EQ(frameCount(), 0U);
}

// One field case: the register's prior value, the value passed to setRegisterField, the unshifted
// mask, the shift, and the register value expected afterwards.
struct tsFieldCase
{
    std::uint32_t old;
    std::uint32_t value;
    std::uint32_t mask;
    std::uint8_t shift;
    // The expected value is (old & ~(mask << shift)) | ((value & mask) << shift). For 0xFFFFFFFF,
    // 5, 7, 15, the field is 0x38000; clearing it gives 0xFFFC7FFF, and ORing in 0x28000 gives
    // 0xFFFEFFFF.
    std::uint32_t written;
};

TEST_F(tcRegisterAccessTest, FieldWriteChangesOnlyTheMaskedBits)
{
    // A register whose value the sensor takes whatever it is (the mode register refuses reserved bits).
    constexpr std::uint16_t kAnyValue = 0x12;
    const std::vector<tsFieldCase> cases{
        {0xFFFFFFFF, 5, 7, 15, 0xFFFEFFFF},
        {0x00000000, 0xFF, 0x7, 4, 0x00000070},  // wider than the mask: only the masked bits
        {0x12345678, 0x0, 0xF, 0, 0x12345670},
        {0x00000000, 1, 1, 31, 0x80000000},
    };
    for (const auto& c : cases)
    {
        // Each case reseeds the register, so the cases do not depend on one another.
        sensor().writeRegister(kAnyValue, c.old);
        const std::size_t before = frameCount();
        sensor().setRegisterField({kAnyValue, c.mask, c.shift}, c.value);
        ASSERT_EQ(frameCount(), before + 1);
        std::uint32_t value = 0;
        ASSERT_EQ(sensor().readShadowRegister(kAnyValue, value).stage, tsSensorResult::eeDone);
        EXPECT_EQ(value, c.written);
        // The field reads back unshifted and masked, so 0xFF with mask 7 reads as 7.
        EXPECT_EQ(sensor().getRegisterField({kAnyValue, c.mask, c.shift}), c.value & c.mask);
    }
}

TEST_F(tcRegisterAccessTest, FieldOperationOnAnUnwrittenRegisterWarnsOnceAndLeavesZero)
{
    // Reading a field of an unwritten register returns 0, warns once, sends nothing, and leaves a
    // zero entry in the shadow. That entry is why the next setRegisterField on register 9 is
    // silent.
    std::string warning = stderrOf([this] { EXPECT_EQ(sensor().getRegisterField({9, 0xF, 4}), 0U); });
    EXPECT_EQ(warning, "Warning: getRegisterField called but register: 9 was not in shadow register");
    EXPECT_EQ(frameCount(), 0U);
    std::uint32_t value = 1;
    EXPECT_EQ(sensor().readShadowRegister(9, value).stage, tsSensorResult::eeDone);
    EXPECT_EQ(value, 0U);
    EXPECT_EQ(stderrOf([this] { sensor().setRegisterField({9, 1, 0}, 1); }), "");

    // On an unwritten register the field write warns, starts from 0 and still sends: 3 in mask 3
    // at shift 2 gives 0x0C.
    warning = stderrOf([this] { sensor().setRegisterField({11, 3, 2}, 3); });
    EXPECT_EQ(warning, "Warning: setRegisterField called but register: 11 was not in shadow register");
    EXPECT_EQ(frames().back(), (tvBytes{0x80, 0xB0, 0x00, 0x00, 0x0C}));
    EXPECT_EQ(stderrOf([this] { sensor().getRegisterField({11, 3, 2}); }), "");
}

TEST_F(tcRegisterAccessTest, FailedTransferIsReportedAndTheShadowStillHoldsTheIntendedValue)
{
    // Building the sensor first keeps its own set-up transfers clear of the armed failure.
    sensor();
    mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EIO);
    tsSensorResult result = tsSensorResult::done();
    // The message names the register in decimal, so 0x20 appears as 32.
    const std::string errors = stderrOf([&] { result = sensor().writeRegister(0x20, 7); });
    EXPECT_NE(errors.find(std::string(sensor_messages::kWriteRegister) + ": register 32 not sent to the sensor\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(result.stage, tsSensorResult::eeNotSent);
    EXPECT_EQ(result.detail, 0x20U) << "the register the sensor did not get";
    std::uint32_t value = 0;
    // The shadow holds the value meant for the sensor even though the transfer failed.
    EXPECT_EQ(sensor().readShadowRegister(0x20, value).stage, tsSensorResult::eeDone);
    EXPECT_EQ(value, 7U);
    EXPECT_TRUE(sensor().writeRegister(0x20, 8).isDone());
}

// A setter whose write did not reach the sensor answers eeNotSent with that register; its refusals stay refusals.
TEST_F(tcRegisterAccessTest, SettersAnswerNotSentWhenTheirWriteFailed)
{
    struct tsSetterCase
    {
        const char* name;
        std::function<tsSensorResult(tc120MXS&)> call;
        std::uint16_t address;
    };
    const tsSetterCase cases[] = {
        {"setGain", [](tc120MXS& aSensor) { return aSensor.setGain(tc120MXS::eeGain7); }, sensor_map::kGain},
        {"setVerticalMode", [](tc120MXS& aSensor) { return aSensor.setVerticalMode(2); }, sensor_map::kFrameControl},
        {"setFrameState", [](tc120MXS& aSensor) { return aSensor.setFrameState(tc120MXS::eeFrameStateIdle); },
         sensor_map::kFrameControl},
        {"setROIArea", [](tc120MXS& aSensor) { return aSensor.setROIArea(0, 9183); }, sensor_map::kReadoutWindow},
        {"setTestPattern", [](tc120MXS& aSensor) { return aSensor.setTestPattern(tc120MXS::eeTestPattern3); },
         sensor_map::kTestPatternRegisters[0]},
        {"setExposure", [](tc120MXS& aSensor) { return aSensor.setExposure(std::chrono::microseconds{0}); },
         sensor_map::kFrameControl},
    };
    // Constructed before any failure is armed, so each failure hits a setter's write.
    sensor();
    for (const tsSetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round arms a fresh failure, then calls the setter twice: once against the failure
        // and once with the device working.
        mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EIO);
        tsSensorResult result = tsSensorResult::done();
        stderrOf([&] { stdoutOf([&] { result = c.call(sensor()); }); });
        EXPECT_EQ(result.stage, tsSensorResult::eeNotSent);
        EXPECT_EQ(result.detail, c.address);
        stderrOf([&] { stdoutOf([&] { result = c.call(sensor()); }); });
        EXPECT_EQ(result.stage, tsSensorResult::eeDone) << "the same call with the device working";
    }
    mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EIO);
    // Gain 4 is not an accepted code, so the answer is eeRefused rather than eeNotSent, even with
    // a failure armed.
    EXPECT_EQ(sensor().setGain(static_cast<tc120MXS::teGain>(4)).stage, tsSensorResult::eeRefused)
        << "refused before any write";
}

// A board on which the thread that sleeps first ends at once, without unwinding, as a killed thread does.
class tcDeadlySleepBoard : public emu::tcEmulatedBoard
{
public:
    // Every thread other than mVictim, including all threads while mVictim is still default, gets
    // the emulated sleep.
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override
    {
        if (std::this_thread::get_id() == mVictim)
        {
            // SYS_exit ends only the calling thread and runs no destructors, so any lock the
            // thread holds keeps a dead owner.
            syscall(SYS_exit, 0);
        }
        return emu::tcEmulatedBoard::nanosleep(apRequest, apRemaining);
    }
    std::thread::id mVictim;
};

TEST_F(tcRegisterAccessTest, WriterThatDiedHoldingTheLockDoesNotBlockTheNextWrite)
{
    // The test needs robust lists, through which the next locker learns that the lock's owner
    // died.
    REQUIRE_ROBUST_LISTS();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' thread bookkeeping cannot follow a thread that ends without its exit path";
#endif
    // This board replaces the fixture's board, so the test builds its own sensor and reads
    // transfers from this board.
    tcDeadlySleepBoard board;
    platform::setSystem(board);
    {
        const platform::tcCapturedLog quiet(platform::teLogStream::eeStdout);
        tc120MXS sensor("/dev/spidev0.0");
        // The script holds the register lock through its delay line, where its thread dies.
        writeFile("dies.txt", "1 2\n400 1\n3 4\n");
        std::thread owner(
            [&sensor, &board]
            {
                // Set inside the thread, so the thread that dies is the script's thread and never
                // the main one.
                board.mVictim = std::this_thread::get_id();
                sensor.writeRegistersFromFile("dies.txt");
            });
        owner.join();
        // This call would block for good if the dead owner's lock were not recovered.
        sensor.writeRegister(2, 3);
        std::uint32_t value = 0;
        EXPECT_EQ(sensor.readShadowRegister(3, value).stage,
                  tsSensorResult::eeNeverWritten);  // the script ended at its delay
    }
    std::vector<tvBytes> sent;
    for (const auto& transfer : board.sensor().transfers())
    {
        sent.push_back(transfer.bytes);
    }
    EXPECT_EQ(sent, (std::vector<tvBytes>{{0x80, 0x10, 0x00, 0x00, 0x02}, {0x80, 0x20, 0x00, 0x00, 0x03}}));
}

TEST_F(tcRegisterAccessTest, ConcurrentFieldWritesOnOneRegisterLoseNoUpdate)
{
    // Seeding register 3 is the first of 1 + 2 × 201 = 403 frames.
    sensor().writeRegister(3, 0);
    constexpr int kRounds = 200;
    auto toggle = [this](std::uint8_t aShift)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            // Each thread owns one bit of register 3. If the read-modify-write were not done under
            // the lock, one thread's write could undo the other thread's bit.
            sensor().setRegisterField({3, 1, aShift}, static_cast<std::uint32_t>(round & 1));
            sensor().getRegisterField({3, 1, aShift});
        }
        // Both threads finish by setting their bit, so the register reads 3 only if no update was
        // lost.
        sensor().setRegisterField({3, 1, aShift}, 1);
    };
    std::thread first(toggle, std::uint8_t{0});
    std::thread second(toggle, std::uint8_t{1});
    first.join();
    second.join();
    EXPECT_EQ(sensor().getRegisterField({3, 3, 0}), 3U);
    EXPECT_EQ(frameCount(), 1U + 2U * (kRounds + 1U));
}

}  // namespace
