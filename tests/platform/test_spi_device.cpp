// tcSPIDevice against the emulated sensor's spidev node and against the kernel (/dev/null is no SPI device).
#include "boardio/gpio.h"
#include "boardio/spi_device.h"
#include "tests/platform/board_fixture.h"

#include <vector>

namespace
{

class tcSpiDeviceTest : public tcBoardTest
{
protected:
    // The sensor takes register writes only once XRESET has held it in reset long enough and released it 10 ms
    // ago, and its master clock has run 10 µs.
    void releaseSensor()
    {
        // XRESET is released only after the model's minimum reset time has passed, so the reset
        // pulse is long enough.
        platform::sys().usleep(emu::tcSpiSensorModel::kMinResetUs);
        mReset = Corvid::tcGpioSingle(static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName("XRESET")));
        // The line is requested as an output driven at 1, which releases XRESET; a nonzero return
        // fails the test here.
        ASSERT_EQ(mReset.SetDirection(1, 1), 0);
        mClock = Corvid::tcGpioSingle(static_cast<unsigned>(Corvid::tcGpio::GetPinFromDTName("MCLK_ENABLE")));
        ASSERT_EQ(mClock.SetDirection(1, 1), 0);
        // The clock line is enabled right after the release, so this single wait covers the
        // release-to-frame time and the clock's first 10 µs.
        platform::sys().usleep(emu::tcSpiSensorModel::kReleaseToFrameUs);
    }
    // These hold the requested lines for the whole test, so the sensor stays released; one test
    // later drives mReset low.
    Corvid::tcGpioSingle mReset;
    Corvid::tcGpioSingle mClock;
};

TEST_F(tcSpiDeviceTest, ReportsTheDeviceSettingsAndSendsEachWriteAsOneTransferWithTheAcceptedSettings)
{
    releaseSensor();
    tcSPIDevice device("/dev/spidev0.0");
    ASSERT_TRUE(device.isOpen());
    // These are the node's defaults, read before any setting is made.
    tsSPIConfiguration configuration = device.getConfiguration();
    EXPECT_EQ(configuration.mode, 0U);
    EXPECT_EQ(configuration.lsbFirst, 0);
    EXPECT_EQ(configuration.bitsPerWord, 8);
    EXPECT_EQ(configuration.speedHz, emu::tcSpidevNode::kDefaultSpeedHz);

    // Only the speed changes. 4 MHz is a rate the sensor model takes, so the frame below is
    // accepted.
    configuration.speedHz = 4000000;
    ASSERT_TRUE(device.setConfiguration(configuration));
    // The first byte's 0x80 is the write bit. The address is (0x83 & 0x7F) << 4 | 0xA0 >> 4 =
    // 0x3A, and the value is 0x0 << 24 | 0x0A40A0 = 0x0A40A0.
    char frame[] = {'\x83', '\xA0', '\x0A', '\x40', '\xA0'};
    EXPECT_EQ(device.write(frame, 5), 5);

    // The five-byte write reaches the sensor as exactly one transfer, carrying the speed and word
    // size that were set.
    ASSERT_EQ(mBoard.sensor().transfers().size(), 1U);
    const emu::tsSpiTransfer& wire = mBoard.sensor().transfers()[0];
    EXPECT_EQ(wire.bytes, (std::vector<std::uint8_t>{0x83, 0xA0, 0x0A, 0x40, 0xA0}));
    EXPECT_EQ(wire.speedHz, 4000000U);
    EXPECT_EQ(wire.bitsPerWord, 8);
    EXPECT_EQ(mBoard.sensor().registers().at(0x3A), 0x0A40A0U);
    EXPECT_EQ(device.getConfiguration().speedHz, 4000000U);
}

TEST_F(tcSpiDeviceTest, SensorTakesOnlyMode0FramesWhileOutOfReset)
{
    provokesViolations();
    tcSPIDevice device("/dev/spidev0.0");
    // Register 0x7B, all 28 value bits: a register whose value the sensor takes whatever it is.
    char frame[] = {'\x87', '\xBF', '\xFF', '\xFF', '\xFF'};
    // This frame is rejected because the sensor is still held in reset; releaseSensor has not run
    // yet.
    device.write(frame, 5);  // still held in reset
    releaseSensor();
    tsSPIConfiguration configuration = device.getConfiguration();
    configuration.mode = 3;
    ASSERT_TRUE(device.setConfiguration(configuration));
    // This frame is rejected for mode 3.
    device.write(frame, 5);
    configuration.mode = 0;
    ASSERT_TRUE(device.setConfiguration(configuration));
    // This frame is rejected for being four bytes long. Each of the three rejections is counted
    // and recorded as a violation, and none of them writes a register.
    device.write(frame, 4);  // not a whole frame
    EXPECT_EQ(mBoard.sensor().rejectedFrames(), 3);
    EXPECT_EQ(mBoard.violations().size(), 3U);
    EXPECT_TRUE(mBoard.sensor().registers().empty());
    // The same whole frame, sent in mode 0 after the release, is taken. The address is (0x87 &
    // 0x7F) << 4 | 0xB = 0x7B, and the value is 0xF << 24 | 0xFFFFFF = 0x0FFFFFFF.
    device.write(frame, 5);
    EXPECT_EQ(mBoard.sensor().registers().at(0x7B), 0x0FFFFFFFU);
}

TEST_F(tcSpiDeviceTest, TheRecordKeepsTheLatestTransfersAndCountsThemAll)
{
    releaseSensor();
    tcSPIDevice device("/dev/spidev0.0");
    constexpr std::size_t kCapacity = emu::tcSpiSensorModel::kTransferRecordCapacity;
    // Register 0x010 written with the transfer's number: the record's oldest and newest say which it kept.
    const auto frameOf = [](std::size_t aNumber)
    {
        // The bytes 0x81 and 0x00 give address 0x10. The value is the number's low 24 bits, with a
        // zero top nibble.
        return std::vector<std::uint8_t>{0x81, 0x00, static_cast<std::uint8_t>(aNumber >> 16),
                                         static_cast<std::uint8_t>(aNumber >> 8), static_cast<std::uint8_t>(aNumber)};
    };
    // Writing ten more frames than the record holds drops the ten oldest, so the record runs from
    // frame 10 to frame kCapacity + 9. The count still covers all of them, and the register keeps
    // the last value written.
    for (std::size_t number = 0; number < kCapacity + 10; ++number)
    {
        std::vector<std::uint8_t> bytes = frameOf(number);
        ASSERT_EQ(device.write(reinterpret_cast<char*>(bytes.data()), 5), 5);
    }
    EXPECT_EQ(mBoard.sensor().transfers().size(), kCapacity);
    EXPECT_EQ(mBoard.sensor().transferCount(), kCapacity + 10);
    EXPECT_EQ(mBoard.sensor().transfers().front().bytes, frameOf(10));
    EXPECT_EQ(mBoard.sensor().transfers().back().bytes, frameOf(kCapacity + 9));
    EXPECT_EQ(mBoard.sensor().registers().at(0x10), kCapacity + 9);
}

TEST_F(tcSpiDeviceTest, ResetClearsTheSensorRegisters)
{
    releaseSensor();
    tcSPIDevice device("/dev/spidev0.0");
    // This frame gives address 0x05 and value 1 << 24 | 2 = 0x1000002.
    char frame[] = {'\x80', '\x51', '\x00', '\x00', '\x02'};
    device.write(frame, 5);
    ASSERT_EQ(mBoard.sensor().registers().at(5), 0x1000002U);
    // Driving XRESET low clears the registers at once, without any time having to pass.
    ASSERT_EQ(mReset.SetValue(0), 0);
    EXPECT_TRUE(mBoard.sensor().registers().empty());
}

TEST_F(tcSpiDeviceTest, MissingNodeIsReportedAndEveryCallFailsWithoutTransfer)
{
    // The object is built inside the lambda so that its stderr is captured, and it outlives the
    // lambda through the unique_ptr.
    std::unique_ptr<tcSPIDevice> device;
    EXPECT_EQ(stderrOf([&] { device = std::make_unique<tcSPIDevice>("/dev/spidev9.9"); }),
              "/dev/spidev9.9: No such file or directory\n");
    EXPECT_FALSE(device->isOpen());
    tsSPIConfiguration configuration;
    char byte = 0;
    // With no open descriptor, setConfiguration reports only its first setting (the mode) and then
    // stops. The write reports the error separately.
    EXPECT_EQ(stderrOf(
                  [&]
                  {
                      EXPECT_FALSE(device->setConfiguration(configuration));
                      EXPECT_EQ(device->write(&byte, 1), -1);
                  }),
              "/dev/spidev9.9: SPI mode 0: Bad file descriptor\n/dev/spidev9.9: Bad file descriptor\n");
    EXPECT_TRUE(mBoard.sensor().transfers().empty());
}

TEST_F(tcSpiDeviceTest, RefusedSettingOrTransferIsReported)
{
    tcSPIDevice device("/dev/spidev0.0");
    tsSPIConfiguration configuration = device.getConfiguration();
    // The third setting, the word size, is refused: the message names it and the value asked for.
    mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EINVAL, 3);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(device.setConfiguration(configuration)); }),
              "/dev/spidev0.0: bits per word 8: Invalid argument\n");
    // With no count given, the next ioctl fails, which is the write's transfer. The write returns
    // -1, and nothing reaches the sensor.
    mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EIO);
    char frame[5] = {};
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(device.write(frame, 5), -1); }), "/dev/spidev0.0: Input/output error\n");
    EXPECT_TRUE(mBoard.sensor().transfers().empty());
}

// This is a plain TEST without the board fixture, so it runs against the real kernel. /dev/null
// opens, but the SPI settings are refused.
TEST(tcSpiDeviceOnLinux, NodeThatIsNoSpiDeviceRefusesTheSettings)
{
    tcSPIDevice device("/dev/null");
    ASSERT_TRUE(device.isOpen());
    tsSPIConfiguration configuration;
    // Only the path prefix is checked, because the rest of the error text comes from the kernel.
    const platform::tcCapturedLog log;
    EXPECT_FALSE(device.setConfiguration(configuration));
    EXPECT_NE(log.text(platform::teLogStream::eeStderr).find("/dev/null: "), std::string::npos);
}

}  // namespace
