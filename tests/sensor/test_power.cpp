// tc120MXS construction, power-up sequence and supply check, power-down, on the emulated board's lines and rails.
#include "tests/board/sensor_map.h"
#include "tests/sensor/sensor_fixture.h"

#include <array>
#include <cerrno>
#include <deque>
#include <stdexcept>

namespace
{

// Short names for the stages the power-up tests expect.
constexpr tsSensorResult::teStage kPoweredUp = tsSensorResult::eeDone;
constexpr tsSensorResult::teStage kSpiSettingsRefused = tsSensorResult::eeSpiSettingsRefused;
constexpr tsSensorResult::teStage kSupplyOutOfLimits = tsSensorResult::eeSupplyOutOfLimits;
using tvHistory = std::vector<std::pair<std::int64_t, std::uint64_t>>;

// One converter step of the board's ADS7828 (2.5 V over 4096 codes): readings are whole multiples of it.
constexpr double kStep = 2.5 / 4096;

// Nominal rails, inside every built-in limit.
constexpr std::array<float, 8> kNominal = emu::tcEmulatedBoard::kNominalRails;

// The tests start at eeConstructed, so sensor() only builds the object; reset, clock and the waits
// before them are left to powerUp.
class tcPowerTest : public tcSensorTest
{
protected:
    tcPowerTest() { mStart = teStart::eeConstructed; }

    // Rail i sets ADC input channel i, for all eight channels.
    void setRails(const std::array<float, 8>& aVolts)
    {
        for (std::size_t channel = 0; channel < aVolts.size(); ++channel)
        {
            mBoard.adc().setInput(static_cast<int>(channel), aVolts[channel]);
        }
    }
    // sensor() runs first, so construction output, printed once per test, stays out of the
    // captured power-up text. The placeholder result is overwritten inside the capture.
    tsSensorResult powerUp(std::string* apOut = nullptr)
    {
        sensor();
        tsSensorResult result = tsSensorResult::done();
        const std::string out = stdoutOf([&] { result = sensor().powerUp(); });
        if (apOut)
        {
            *apOut = out;
        }
        return result;
    }
};

TEST_F(tcPowerTest, ConstructionMakesBothLinesOutputsAndPrintsItsSteps)
{
    const std::string out = stdoutOf([this] { mSensor = std::make_unique<tc120MXS>("/dev/spidev0.0"); });
    const std::string sig = sensor_messages::kConstructor;
    EXPECT_EQ(out, sig + ": Constructing tc120MXS\n" + sig + ": Exporting/configuring120MXS control GPIOs\n" +
                       "GPIO XRESET\t\t1\nGPIO MCLK_ENABLE\t\t2\n" + sig + ": Configuring voltage check ADC..." + sig +
                       ": Done!\n");
    EXPECT_TRUE(mBoard.gpio().isOutput("XRESET"));
    EXPECT_TRUE(mBoard.gpio().isOutput("MCLK_ENABLE"));
    EXPECT_EQ(frameCount(), 0U);
}

// A board without one of the control lines in its device tree.
class tcMissingLineBoard : public emu::tcEmulatedBoard
{
public:
    // Returns -1, the not-found result, for MCLK_ENABLE only; every other name is looked up as
    // usual.
    int gpioFind(const char* apName) override
    {
        return std::string(apName) == "MCLK_ENABLE" ? -1 : emu::tcEmulatedBoard::gpioFind(apName);
    }
};

TEST_F(tcPowerTest, MissingControlLineRefusesTheSensorAndDrivesNoLine)
{
    tcMissingLineBoard board;
    platform::setSystem(board);
    std::string errors;
    stdoutOf([&] { errors = stderrOf([] { EXPECT_THROW(tc120MXS("/dev/spidev0.0"), std::runtime_error); }); });
    EXPECT_EQ(errors, "ERROR: GPIO MCLK_ENABLE not found in DT\n");
    EXPECT_FALSE(board.gpio().isOutput("MCLK_ENABLE"));
    EXPECT_EQ(stdoutOf([] { EXPECT_EQ(GetPinFromDTName("XRESET"), 1); }), "GPIO XRESET\t\t1\n");
}

// Printed readings are whole converter steps: 2.44995 is 4014 × 2.5 / 4096 and 1.90002 is 3113
// steps.
TEST_F(tcPowerTest, SuccessfulPowerUpPrintsEverySupplyAndLeavesTheSensorReleasedWithTheClockOff)
{
    setRails(kNominal);
    std::string out;
    ASSERT_EQ(powerUp(&out).stage, kPoweredUp);
    const std::string sig = sensor_messages::kPowerUp;
    EXPECT_EQ(out, sig + ": Opening spidev..." + sig + ": Done!\n" + sig + ": Configuring spidev..." + sig +
                       "Setting bits to 8\n" + sig + ": Done!\n" + sig + ": toggling power supplies on\n" + sig +
                       ": Verifying voltages...\n5V_VIN_DIV2: 2.44995\n3V8_DIV2: 1.90002\nD_VDDH_3V5_DIV2: 1.74988\n"
                       "A_VDD_1V7: 1.69983\n3V3_VIN_DIV2: 1.64978\nA_VDDH_3V5_DIV2: 1.74988\nD_VDD_1V7: 1.69983\n"
                       "2V5_VIN: 2.44995\n");
    // Reset held 300 ms with the clock off, released 10 ms before the converter settles 5 ms.
    EXPECT_EQ(mBoard.timeline().history("XRESET"), (tvHistory{{300000, 1}}));
    EXPECT_TRUE(mBoard.timeline().history("MCLK_ENABLE").empty());
    EXPECT_EQ(mBoard.nowUs(), 315000);
    // Nine conversions: channel 0 twice, then 1 to 7, single-ended on the internal reference.
    const std::deque<std::uint8_t> expected{0x8C, 0x8C, 0xCC, 0x9C, 0xDC, 0xAC, 0xEC, 0xBC, 0xFC};
    EXPECT_EQ(mBoard.adc().commands(), expected);
    // The SPI port was set to mode 0, 8 bits, MSB first, 4 MHz: seen on a frame once the clock runs.
    platform::sys().gpioSetValue(platform::sys().gpioFind("MCLK_ENABLE"), 1);
    platform::sys().usleep(emu::tcSpiSensorModel::kClockSettleUs);
    sensor().writeRegister(1, 1);
    const emu::tsSpiTransfer& frame = mBoard.sensor().transfers().back();
    EXPECT_EQ(frame.speedHz, 4000000U);
    EXPECT_EQ(frame.bitsPerWord, 8);
    EXPECT_EQ(frame.mode, 0U);
    EXPECT_EQ(frame.lsbFirst, 0);
}

struct tsSupplyCase
{
    const char* what;
    std::string limits;  // 120mxs_sensor.ini, empty for none
    int channel;
    double volts;
    tsSensorResult::teStage result;
};

// Each case starts from nominal rails with one channel changed and its own limits file in the
// scratch directory. The same sensor object serves every case, so the file is read again at each
// powerUp. File bounds are inclusive, and an entry changes only the supply it names. For example,
// channel 1 passes at 3268 steps (1.99463 V) and fails at 3269.
TEST_F(tcPowerTest, SupplyCheckAgainstBuiltInAndFileLimits)
{
    const std::vector<tsSupplyCase> cases{
        {"nearest code above the built-in minimum", "", 0, 3687 * kStep, kPoweredUp},
        {"nearest code below the built-in maximum", "", 1, 3268 * kStep, kPoweredUp},
        {"one code above the built-in maximum", "", 1, 3269 * kStep, kSupplyOutOfLimits},
        {"nearest code above another built-in minimum", "", 4, 2569 * kStep, kPoweredUp},
        {"one code below the built-in minimum", "", 4, 2568 * kStep, kSupplyOutOfLimits},
        {"a widened maximum", "[Voltages_Max]\n3V8_DIV2=2.5\n", 1, 2.4, kPoweredUp},
        {"only that maximum is widened", "[Voltages_Max]\n3V8_DIV2=2.5\n", 2, 2.4, kSupplyOutOfLimits},
        {"a reading equal to a file maximum", "[Voltages_Max]\nA_VDD_1V7=1.875\n", 3, 1.875, kPoweredUp},
        {"a reading equal to a file minimum", "[Voltages_Min]\n2V5_VIN=2.1875\n", 7, 2.1875, kPoweredUp},
        {"above a narrowed maximum", "[Voltages_Max]\nA_VDD_1V7=1.6\n", 3, 1.7, kSupplyOutOfLimits},
        {"below a raised minimum", "[Voltages_Min]\nD_VDD_1V7=1.75\n", 6, 1.7, kSupplyOutOfLimits},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the previous case's file; otherwise a narrowed limit would carry into the next
        // case.
        std::remove("120mxs_sensor.ini");
        if (!c.limits.empty())
        {
            writeFile("120mxs_sensor.ini", c.limits);
        }
        std::array<float, 8> rails = kNominal;
        rails[static_cast<std::size_t>(c.channel)] = static_cast<float>(c.volts);
        setRails(rails);
        const tsSensorResult result = powerUp();
        EXPECT_EQ(result.stage, c.result);
        if (c.result == kSupplyOutOfLimits)
        {
            // detail names the failing channel.
            EXPECT_EQ(result.detail, static_cast<std::uint32_t>(c.channel)) << "the channel out of its limits";
        }
    }
}

// Every rail is read and printed before the verdict, all nine conversions are made, and detail
// holds the first failing channel. The 2.00012 V reading is 3277 steps.
TEST_F(tcPowerTest, OutOfLimitsSupplyFailsAfterAllEightArePrinted)
{
    std::array<float, 8> rails = kNominal;
    rails[1] = 2.0F;
    setRails(rails);
    std::string out;
    const tsSensorResult result = powerUp(&out);
    EXPECT_EQ(result.stage, kSupplyOutOfLimits);
    EXPECT_EQ(result.detail, 1U) << "the first channel out of its limits";
    for (const char* name : {"5V_VIN_DIV2: ", "3V8_DIV2: 2.00012\n", "D_VDDH_3V5_DIV2: ", "A_VDD_1V7: ",
                             "3V3_VIN_DIV2: ", "A_VDDH_3V5_DIV2: ", "D_VDD_1V7: ", "2V5_VIN: 2.44995\n"})
    {
        EXPECT_NE(out.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(mBoard.adc().commands().size(), 9U);
    // Nothing is switched back: released from reset, clock off.
    EXPECT_EQ(mBoard.gpio().level("XRESET"), 1);
    EXPECT_EQ(mBoard.gpio().level("MCLK_ENABLE"), 0);
}

// The open failure is set before construction but shows at power-up. Power-up throws at the
// configuring step, before driving either line or starting a conversion. The XRESET history is
// compared with its state after construction.
TEST_F(tcPowerTest, SpiDeviceThatDidNotOpenThrowsBeforeAnyLineChanges)
{
    mBoard.failCall(emu::teCall::eeOpen, "/dev/spidev0.0", ENOENT);
    stderrOf([this] { sensor(); });
    const tvHistory before = mBoard.timeline().history("XRESET");
    std::string message;
    const std::string out = stdoutOf(
        [&]
        {
            try
            {
                sensor().powerUp();
            }
            catch (const std::runtime_error& error)
            {
                message = error.what();
            }
        });
    EXPECT_EQ(message, "Failed to open spidev");
    const std::string sig = sensor_messages::kPowerUp;
    EXPECT_EQ(out, sig + ": Opening spidev..." + sig + ": Done!\n" + sig + ": Configuring spidev...");
    EXPECT_EQ(mBoard.timeline().history("XRESET"), before);
    EXPECT_TRUE(mBoard.timeline().history("MCLK_ENABLE").empty());
    EXPECT_TRUE(mBoard.adc().commands().empty());
}

TEST_F(tcPowerTest, RefusedSpiSettingsReturnOneAndTouchNoLine)
{
    sensor();
    // The first fails a settings read (which keeps the old value), the second the settings write.
    mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EINVAL);
    mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EINVAL);
    std::string out;
    stderrOf([&] { EXPECT_EQ(powerUp(&out).stage, kSpiSettingsRefused); });
    // 18 is the length of "Setting bits to 8\n", the last text printed before power-up gives up.
    EXPECT_EQ(out.substr(out.size() - 18), "Setting bits to 8\n");
    EXPECT_TRUE(mBoard.timeline().history("XRESET").empty());
    EXPECT_TRUE(mBoard.adc().commands().empty());
}

// Standard error from construction and from power-up is joined, so the expected text spans both.
// The check stops before any rail is printed: the last 24 characters of the output are ":
// Verifying voltages...\n".
TEST_F(tcPowerTest, ConverterClaimedByAKernelDriverStopsTheCheckAtTheFirstConversion)
{
    mBoard.claimI2cAddress(0x49);
    std::string errors;
    errors = stderrOf([this] { sensor(); });
    std::string out;
    errors += stderrOf([&] { EXPECT_EQ(powerUp(&out).stage, tsSensorResult::eeConverterUnreadable); });
    const std::string sig = sensor_messages::kPowerUp;
    EXPECT_EQ(errors, "/dev/i2c-1 address 0x49: Device or resource busy\n"
                      "tcADS7828: a kernel driver (ads7828, from a device-tree node at this address) has claimed "
                      "/dev/i2c-1 address 0x49: unbind it, or leave the converter out of the device tree\n"
                      "tcADS7828: /dev/i2c-1 address 0x49 is not open: no conversion\n" +
                          sig +
                          ": supply check stopped: the voltage converter could not be read (see above); the rails "
                          "were not measured\n");
    // No rail is printed as read: none was.
    EXPECT_EQ(out.substr(out.size() - 24), ": Verifying voltages...\n");
}

// A sleep interrupted with EINTR still ends at the same times as an uninterrupted run, so the
// reset hold is carried on for its remaining time.
TEST_F(tcPowerTest, SignalDuringTheResetHoldDoesNotShortenIt)
{
    setRails(kNominal);
    mBoard.failCall(emu::teCall::eeSleep, "-", EINTR);
    ASSERT_EQ(powerUp().stage, kPoweredUp);
    EXPECT_EQ(mBoard.timeline().history("XRESET"), (tvHistory{{300000, 1}}));
    EXPECT_EQ(mBoard.nowUs(), 315000);
}

TEST_F(tcPowerTest, ModeLeftOnTheSpidevNodeByAnotherProgramIsSetAgain)
{
    // regbridge without -d leaves the sensor's node in mode 1; spidev keeps it after the program ends.
    mBoard.spidev().mode = 1;
    setRails(kNominal);
    ASSERT_EQ(powerUp().stage, kPoweredUp);
    // Power-up sets mode 0 itself instead of relying on what the node kept.
    EXPECT_EQ(mBoard.spidev().mode, 0U);
}

TEST_F(tcPowerTest, PowerDownHoldsTheSensorInResetAndLeavesTheClockLine)
{
    setRails(kNominal);
    ASSERT_EQ(powerUp().stage, kPoweredUp);
    // Register initialization runs between power-up and power-down; its output is discarded.
    stdoutOf([this] { sensor().SensorInitRegisters(); });
    const std::string out = stdoutOf([this] { sensor().powerDown(); });
    EXPECT_EQ(out, std::string(sensor_messages::kPowerDown) + ": Powering down...Done!\n");
    // Power-down drives XRESET low, and MCLK_ENABLE is expected to still read 1 afterwards, so a
    // power-down that lowered the clock line would not pass.
    EXPECT_EQ(mBoard.gpio().level("XRESET"), 0);
    EXPECT_EQ(mBoard.gpio().level("MCLK_ENABLE"), 1);
}

}  // namespace
