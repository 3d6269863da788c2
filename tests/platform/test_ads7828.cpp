// Corvid::tcADS7828 on the emulated I2C bus: command bytes on the wire, conversion to volts, bus failures.
#include "boardio/ads7828.h"
#include "tests/platform/board_fixture.h"

#include <cmath>
#include <memory>

namespace
{

// One step of a 12-bit code against 2.5 V, about 0.61 mV; the readings below are allowed this much
// error.
constexpr float kLsb = 2.5F / 4096.0F;

class tcAds7828Test : public tcBoardTest
{
protected:
    // The internal reference settles after its first conversion, as the supply check's discarded reading and
    // wait give it.
    static void settleReference(Corvid::tcADS7828& aAdc)
    {
        float discarded = 0.0F;
        // The first conversion is discarded, and the wait is the model's own settle time, so later
        // readings come from a settled reference.
        ASSERT_EQ(aAdc.Volts(0, discarded, true), 0);
        platform::sys().usleep(emu::tcAds7828Model::kReferenceSettleUs);
    }
    void SetUp() override
    {
        tcBoardTest::SetUp();
        // Channel n is given 0.25 times (n + 1) V: 0.25 V on channel 0 up to 2.0 V on channel 7.
        for (int channel = 0; channel < 8; ++channel)
        {
            mBoard.adc().setInput(channel, 0.25F * static_cast<float>(channel + 1));
        }
    }
};

TEST_F(tcAds7828Test, SingleEndedCommandBytePerChannelAndItsVoltage)
{
    struct tsCase
    {
        int channel;
        std::uint8_t command;
    };
    // Converter on, internal reference on: bits 3..2 set; the select bits put odd channels in bit 6.
    const tsCase cases[] = {{0, 0x8C}, {1, 0xCC}, {2, 0x9C}, {3, 0xDC}, {4, 0xAC}, {5, 0xEC}, {6, 0xBC}, {7, 0xFC}};
    Corvid::tcADS7828 adc(1, 0x49, 2.5F);
    adc.SetPowerDown(false);
    adc.SetInternalReference(true);
    settleReference(adc);
    // The bytes differ from channel 0's 0x8C only in the select bits; for example, channel 1 adds
    // 0x40 (0xCC) and channel 2 adds 0x10 (0x9C).
    for (const tsCase& c : cases)
    {
        float volts = -1.0F;
        ASSERT_EQ(adc.Volts(c.channel, volts, true), 0) << c.channel;
        EXPECT_EQ(mBoard.adc().commands().back(), c.command) << c.channel;
        EXPECT_NEAR(volts, 0.25F * static_cast<float>(c.channel + 1), kLsb) << c.channel;
    }
}

TEST_F(tcAds7828Test, TheRecordKeepsTheLatestCommandBytes)
{
    Corvid::tcADS7828 adc(1, 0x49, 2.5F);
    adc.SetPowerDown(false);
    adc.SetInternalReference(true);
    constexpr std::size_t kCapacity = emu::tcAds7828Model::kCommandRecordCapacity;
    float volts = 0.0F;
    // After kCapacity conversions on channel 0 the record is full; the one more on channel 7 drops
    // the oldest entry, so the size stays kCapacity, the newest is 0xFC and the front is still a
    // channel-0 0x8C.
    for (std::size_t conversion = 0; conversion < kCapacity; ++conversion)
    {
        ASSERT_EQ(adc.Volts(0, volts, true), 0);
    }
    ASSERT_EQ(adc.Volts(7, volts, true), 0);
    EXPECT_EQ(mBoard.adc().commands().size(), kCapacity);
    EXPECT_EQ(mBoard.adc().commands().back(), 0xFC) << "the newest is kept";
    EXPECT_EQ(mBoard.adc().commands().front(), 0x8C);
}

TEST_F(tcAds7828Test, PowerDownAndReferenceBitsReadWhatThePartWould)
{
    Corvid::tcADS7828 adc(1, 0x49, 2.5F);
    float volts = 0.0F;
    struct tsCase
    {
        bool powerDown;
        bool internal;
        std::uint8_t command;
        float reading;
    };
    // Powered down: no conversion, zeros. Reference off, or on but not yet settled: the undriven REF pin makes
    // any input full scale. Both on and settled: the input (channel 0 has 0.25 V).
    const float fullScale = 4095.0F * kLsb;
    // Clearing power-down adds 0x04 and the internal reference adds 0x08, so the cases step
    // through 0x80, 0x84, 0x88 and 0x8C.
    for (const tsCase& c : {tsCase{true, false, 0x80, 0.0F}, tsCase{false, false, 0x84, fullScale},
                            tsCase{true, true, 0x88, 0.0F}, tsCase{false, true, 0x8C, fullScale}})
    {
        adc.SetPowerDown(c.powerDown);
        adc.SetInternalReference(c.internal);
        ASSERT_EQ(adc.Volts(0, volts, true), 0);
        EXPECT_EQ(mBoard.adc().commands().back(), c.command);
        EXPECT_FLOAT_EQ(volts, c.reading) << static_cast<int>(c.command);
    }
    // After the settle wait, the same channel reads its 0.25 V instead of full scale.
    platform::sys().usleep(emu::tcAds7828Model::kReferenceSettleUs);
    ASSERT_EQ(adc.Volts(0, volts, true), 0);
    EXPECT_NEAR(volts, 0.25F, kLsb);
    // Clearing bit 7 gives 0x5C; the reading is channel 3's 1.0 V minus channel 2's 0.75 V.
    ASSERT_EQ(adc.Volts(3, volts, false), 0);  // channel 3 against channel 2
    EXPECT_EQ(mBoard.adc().commands().back(), 0x5C);
    EXPECT_NEAR(volts, 1.0F - 0.75F, kLsb);
}

TEST_F(tcAds7828Test, ReadingIsTwelveBitsOfTheReference)
{
    Corvid::tcADS7828 adc(1, 0x49, 2.5F);
    adc.SetPowerDown(false);
    adc.SetInternalReference(true);
    settleReference(adc);
    float volts = 0.0F;
    // 3.3 V clamps to code 4095, one step below 2.5 V; 1.25 V is exactly code 2048, so it reads
    // back with no rounding.
    mBoard.adc().setInput(2, 3.3F);  // above the reference: full scale
    ASSERT_EQ(adc.Volts(2, volts, true), 0);
    EXPECT_FLOAT_EQ(volts, 4095.0F * kLsb);
    mBoard.adc().setInput(2, 1.25F);
    ASSERT_EQ(adc.Volts(2, volts, true), 0);
    EXPECT_FLOAT_EQ(volts, 1.25F);
}

TEST_F(tcAds7828Test, BusOrAddressFailuresLeaveTheReadingAlone)
{
    float volts = 9.0F;
    std::unique_ptr<Corvid::tcADS7828> missingBus;
    // Bus 3 has no device node, so the constructor reports the open failure and a later conversion
    // refuses without touching the bus.
    EXPECT_EQ(stderrOf([&] { missingBus = std::make_unique<Corvid::tcADS7828>(3, 0x49, 2.5F); }),
              "/dev/i2c-3: No such file or directory\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(missingBus->Volts(0, volts, true), -1); }),
              "tcADS7828: /dev/i2c-3 address 0x49 is not open: no conversion\n");

    // Address 0x48 opens, but nothing answers there, so the conversion fails with a remote I/O
    // error.
    Corvid::tcADS7828 wrongAddress(1, 0x48, 2.5F);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(wrongAddress.Volts(0, volts, true), -1); }),
              "/dev/i2c-1 address 0x48: Remote I/O error\n");

    Corvid::tcADS7828 adc(1, 0x49, 2.5F);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(adc.Volts(8, volts, true), -1); }), "tcADS7828: no channel 8\n");
    // The read failure is set by device path, so it hits adc at 0x49 on bus 1.
    mBoard.failCall(emu::teCall::eeRead, "/dev/i2c-1", EIO);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(adc.Volts(0, volts, true), -1); }),
              "/dev/i2c-1 address 0x49: Input/output error\n");
    EXPECT_EQ(volts, 9.0F);

    std::unique_ptr<Corvid::tcADS7828> badAddress;  // not a 7-bit address: I2C_SLAVE refuses it
    EXPECT_EQ(stderrOf([&] { badAddress = std::make_unique<Corvid::tcADS7828>(1, 0x80, 2.5F); }),
              "/dev/i2c-1 address 0x80: Invalid argument\n");
    // Of the four objects built, only wrongAddress and adc keep a descriptor; missingBus never
    // opened one and badAddress closed its own.
    EXPECT_EQ(mBoard.openDescriptors(), 2);  // wrongAddress and adc; the refused ones were closed
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(badAddress->Volts(0, volts, true), -1); }),
              "tcADS7828: /dev/i2c-1 address 0x80 is not open: no conversion\n");
}

TEST_F(tcAds7828Test, AddressClaimedByAKernelDriverSaysWhatToDo)
{
    // With 0x49 claimed, the constructor adds a hint after the EBUSY error and closes its
    // descriptor, leaving none open.
    mBoard.claimI2cAddress(0x49);
    std::unique_ptr<Corvid::tcADS7828> adc;
    EXPECT_EQ(stderrOf([&] { adc = std::make_unique<Corvid::tcADS7828>(1, 0x49, 2.5F); }),
              "/dev/i2c-1 address 0x49: Device or resource busy\n"
              "tcADS7828: a kernel driver (ads7828, from a device-tree node at this address) has claimed /dev/i2c-1 "
              "address 0x49: unbind it, or leave the converter out of the device tree\n");
    EXPECT_EQ(mBoard.openDescriptors(), 0);
}

}  // namespace
