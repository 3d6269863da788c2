// Wrong drivers against the emulated board: each case breaks one rule the real hardware has, through the seam,
// and the board records the violation or the link does not come up; the right sequence beside them passes clean.
#include "tests/platform/board_fixture.h"
#include "gatecores/core_registers.h"
#include "sys/core_window.h"
#include "emulator/frame_controller_model.h"
#include "boardio/gpio.h"
#include "boardio/spi_device.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

LOG_DEFINE_CATEGORY(Test)

constexpr std::uint32_t kControl = 0x000, kStatus = 0x004, kLaneInversion = 0x008, kDpaReset = 0x028,
                        kDpaFifoReset = 0x02C, kDpaHold = 0x030, kDpaLock = 0x034;
constexpr std::uint32_t kEnable = 1U << 31, kLocked = 1, kAligned = 2, kAllLanes = 0x0FFFFFFF;

class tcStrictBoardTest : public tcBoardTest
{
public:
    void SetUp() override
    {
        tcBoardTest::SetUp();
        mReset = std::make_unique<Corvid::tcGpioSingle>(Corvid::tcGpio::GetPinFromDTName("XRESET"));
        mClock = std::make_unique<Corvid::tcGpioSingle>(Corvid::tcGpio::GetPinFromDTName("MCLK_ENABLE"));
        ASSERT_EQ(mReset->SetDirection(1, 0), 0);
        ASSERT_EQ(mClock->SetDirection(1, 0), 0);
        mSpi = std::make_unique<tcSPIDevice>("/dev/spidev0.0");
        mFrameController = std::make_unique<tcCoreWindow>(emu::tcFrameControllerModel::kBase, 4096, logCategoryTest());
        mPwm = std::make_unique<tcCoreWindow>(0xFF211000, 4096, logCategoryTest());
    }
    void TearDown() override
    {
        mPwm.reset();
        mFrameController.reset();
        mSpi.reset();
        mClock.reset();
        mReset.reset();
        tcBoardTest::TearDown();
    }

    void release() { ASSERT_EQ(mReset->SetValue(1), 0); }
    void clock() { ASSERT_EQ(mClock->SetValue(1), 0); }
    void settleClock() { platform::sys().usleep(emu::tcSpiSensorModel::kClockSettleUs); }
    // The sensor as power-up and the register script leave it: out of reset, clocked, SPI set to mode 0, 4 MHz.
    void runSensor()
    {
        release();
        clock();
        settleClock();
        configure([](tsSPIConfiguration& aConfiguration) { aConfiguration.speedHz = 4000000; });
    }
    void configure(const std::function<void(tsSPIConfiguration&)>& aChange)
    {
        tsSPIConfiguration configuration = mSpi->getConfiguration();
        aChange(configuration);
        ASSERT_TRUE(mSpi->setConfiguration(configuration));
    }
    void sendFrame(std::vector<char> aBytes = {'\x83', '\xA0', '\x0A', '\x40', '\xA0'})
    {
        mSpi->write(aBytes.data(), static_cast<long>(aBytes.size()));
    }
    void startFrames()
    {
        mPwm->write(gatecores::pwm::kPeriod, 45 * 106713);
        mPwm->write(gatecores::pwm::kControl, gatecores::pwm::kEnable);
    }
    tcCoreWindow& frameController() { return *mFrameController; }
    emu::tcEmulatedBoard& board() { return mBoard; }

protected:
    std::unique_ptr<Corvid::tcGpioSingle> mReset;
    std::unique_ptr<Corvid::tcGpioSingle> mClock;
    std::unique_ptr<tcSPIDevice> mSpi;
    std::unique_ptr<tcCoreWindow> mFrameController;
    std::unique_ptr<tcCoreWindow> mPwm;
};

struct tsViolationCase
{
    const char* name;
    std::function<void(tcStrictBoardTest&)> drive;
    const char* violation;  // part of the one violation's text
};

class tcViolationTest : public tcStrictBoardTest, public ::testing::WithParamInterface<tsViolationCase>
{
public:
    // The fixture's helpers for the cases' lambdas.
    using tcStrictBoardTest::clock;
    using tcStrictBoardTest::configure;
    using tcStrictBoardTest::release;
    using tcStrictBoardTest::runSensor;
    using tcStrictBoardTest::sendFrame;
    tcCoreWindow& frameController() { return *mFrameController; }
    emu::tcEmulatedBoard& board() { return mBoard; }
};

TEST_P(tcViolationTest, IsRecordedWithItsTimeAndTheRightSequenceIsNot)
{
    const tsViolationCase& c = GetParam();
    provokesViolations();
    platform::sys().usleep(1234);
    c.drive(*this);
    ASSERT_EQ(mBoard.violations().size(), 1U);
    EXPECT_NE(mBoard.violations()[0].text.find(c.violation), std::string::npos) << mBoard.violations()[0].text;
    EXPECT_EQ(mBoard.violations()[0].timeUs, mBoard.nowUs()) << "the time of the access, the case's last step";
    EXPECT_TRUE(mBoard.sensor().registers().empty()) << "a refused frame writes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    WrongDrivers, tcViolationTest,
    ::testing::Values(
        tsViolationCase{"FrameWhileInReset", [](tcStrictBoardTest& aTest) { aTest.sendFrame(); },
                        "XRESET held it in reset"},
        tsViolationCase{"FrameBeforeTheClockIsEnabled",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.release();
                            aTest.sendFrame();
                        },
                        "MCLK_ENABLE was low"},
        tsViolationCase{"FrameWithinTheClocksFirstTenMicroseconds",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.release();
                            aTest.clock();
                            aTest.sendFrame();
                        },
                        "before its master clock ran 10 us"},
        tsViolationCase{"FrameToAnUnpoweredSensor",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.board().setRail(3, 0.0F);
                            aTest.runSensor();
                            aTest.sendFrame();
                        },
                        "unpowered"},
        tsViolationCase{"FrameAboveTheSensorsClockRate",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.configure([](tsSPIConfiguration& aConfiguration)
                                            { aConfiguration.speedHz = 8000000; });
                            aTest.sendFrame();
                        },
                        "above the sensor's 4 MHz"},
        tsViolationCase{"FrameInMode3",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.configure([](tsSPIConfiguration& aConfiguration) { aConfiguration.mode = 3; });
                            aTest.sendFrame();
                        },
                        "not in SPI mode 0"},
        tsViolationCase{"FrameOfSixteenBitWords",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.configure([](tsSPIConfiguration& aConfiguration)
                                            { aConfiguration.bitsPerWord = 16; });
                            aTest.sendFrame();
                        },
                        "8-bit words"},
        tsViolationCase{"FrameLeastSignificantBitFirst",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.configure([](tsSPIConfiguration& aConfiguration) { aConfiguration.lsbFirst = 1; });
                            aTest.sendFrame();
                        },
                        "most significant bit first"},
        tsViolationCase{"FrameOfFourBytes",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame({'\x83', '\xA0', '\x0A', '\x40'});
                        },
                        "no register frame"},
        tsViolationCase{"FrameWithoutTheWriteBit",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame({'\x03', '\xA0', '\x0A', '\x40', '\xA0'});
                        },
                        "no register frame"},
        tsViolationCase{"LineDrivenThatWasNeverRequested",
                        [](tcStrictBoardTest&)
                        {
                            platform::tcSystem& system = platform::sys();
                            EXPECT_EQ(system.gpioSetValue(system.gpioFind("TRIGGER_IN"), 1), -1);
                        },
                        "TRIGGER_IN driven without being requested"},
        tsViolationCase{"WriteToAReadOnlyRegister",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.frameController().write(kStatus, kLocked | kAligned);
                            EXPECT_EQ(aTest.frameController().read(kStatus), 0U);
                        },
                        "a read-only register"},
        tsViolationCase{"AccessOutsideTheCoresRegisterMap",
                        [](tcStrictBoardTest& aTest) { EXPECT_EQ(aTest.frameController().read(0x100), 0U); },
                        "offset 0x100, outside its register map"},
        tsViolationCase{"AccessOutsideEveryMapping",
                        [](tcStrictBoardTest& aTest) { aTest.frameController().write(4096, 1); },
                        "outside every mapping"}),
    [](const ::testing::TestParamInfo<tsViolationCase>& aInfo) { return aInfo.param.name; });

TEST_F(tcStrictBoardTest, RightSensorSequenceTakesTheFrameWithoutViolation)
{
    runSensor();
    sendFrame();
    EXPECT_EQ(mBoard.sensor().registers().at(0x3A), 0x0A40A0U);
    // A reset pulse returns the registers to their reset state.
    ASSERT_EQ(mReset->SetValue(0), 0);
    EXPECT_TRUE(mBoard.sensor().registers().empty());
}

// The link bring-up with one thing left out or wrong; nothing here is a violation: the link just does not come up.
struct tsLinkCase
{
    const char* name;
    bool powered = true;
    bool released = true;
    bool clocked = true;
    bool framesRunning = true;
    bool resetPulse = true;
    bool fifoReleased = true;
    bool held = true;
    std::uint32_t inversion = emu::tcFrameControllerModel::kDefaultWiring;
    std::uint32_t status;   // after the sequence
    std::uint32_t dpaLock;  // after the sequence
};

class tcLinkTest : public tcStrictBoardTest, public ::testing::WithParamInterface<tsLinkCase>
{
};

TEST_P(tcLinkTest, ComesUpOnlyWithTheWholeSequence)
{
    const tsLinkCase& c = GetParam();
    if (!c.powered)
    {
        mBoard.setRail(6, 0.0F);
    }
    if (c.released)
    {
        release();
    }
    if (c.clocked)
    {
        clock();
        settleClock();
    }
    tcCoreWindow& link = *mFrameController;
    link.write(kLaneInversion, c.inversion);
    if (c.framesRunning)
    {
        startFrames();
    }
    link.write(kControl, kEnable);
    link.write(kDpaHold, 0);
    if (c.resetPulse)
    {
        link.write(kDpaReset, kAllLanes);
        link.write(kDpaFifoReset, kAllLanes);
        link.write(kDpaReset, 0);
    }
    platform::sys().usleep(10000);
    if (c.fifoReleased)
    {
        link.write(kDpaFifoReset, 0);
    }
    if (c.held)
    {
        link.write(kDpaHold, kAllLanes);
    }
    platform::sys().usleep(100000);
    EXPECT_EQ(link.read(kStatus), c.status);
    EXPECT_EQ(link.read(kDpaLock), c.dpaLock);
}

tsLinkCase linkCase(const char* aName, const std::function<void(tsLinkCase&)>& aChange, std::uint32_t aStatus,
                    std::uint32_t aDpaLock)
{
    tsLinkCase c;
    c.name = aName;
    aChange(c);
    c.status = aStatus;
    c.dpaLock = aDpaLock;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    WrongDrivers, tcLinkTest,
    ::testing::Values(linkCase(
                          "TheRealSequence", [](tsLinkCase&) {}, kLocked | kAligned, kAllLanes),
                      linkCase(
                          "SensorUnpowered", [](tsLinkCase& c) { c.powered = false; }, 0, 0),
                      linkCase(
                          "SensorInReset", [](tsLinkCase& c) { c.released = false; }, 0, 0),
                      linkCase(
                          "SensorUnclocked", [](tsLinkCase& c) { c.clocked = false; }, 0, 0),
                      linkCase(
                          "PwmStopped", [](tsLinkCase& c) { c.framesRunning = false; }, kLocked, 0),
                      linkCase(
                          "NoDpaResetPulse", [](tsLinkCase& c) { c.resetPulse = false; }, kLocked, 0),
                      linkCase(
                          "FifoResetNotReleased", [](tsLinkCase& c) { c.fifoReleased = false; }, kLocked, kAllLanes),
                      linkCase(
                          "LanesNotHeld", [](tsLinkCase& c) { c.held = false; }, kLocked, kAllLanes),
                      linkCase(
                          "WrongLaneMask", [](tsLinkCase& c) { c.inversion = 0; }, kLocked, kAllLanes)),
    [](const ::testing::TestParamInfo<tsLinkCase>& aInfo) { return aInfo.param.name; });

TEST_F(tcStrictBoardTest, DisablingTheCoreDropsTheLinkAndStoppingFramesDropsUnheldLanes)
{
    runSensor();
    tcCoreWindow& link = *mFrameController;
    link.write(kLaneInversion, emu::tcFrameControllerModel::kDefaultWiring);
    startFrames();
    link.write(kControl, kEnable);
    link.write(kDpaHold, 0);
    link.write(kDpaReset, kAllLanes);
    link.write(kDpaFifoReset, kAllLanes);
    link.write(kDpaReset, 0);
    ASSERT_EQ(link.read(kDpaLock), kAllLanes);
    mPwm->write(gatecores::pwm::kControl, 0);
    EXPECT_EQ(link.read(kDpaLock), 0U) << "unheld lanes lose the stream";
    link.write(kControl, 0);
    EXPECT_EQ(link.read(kStatus), 0U);
}

TEST_F(tcStrictBoardTest, PwmStateTakesEffectOnTheWriteAndItsFramePulseIsOnTheTimeline)
{
    namespace pwm = gatecores::pwm;
    mPwm->write(pwm::kPeriod, 45000);  // 1 ms
    mPwm->write(pwm::kDuty, 4500);     // 100 µs
    mPwm->write(pwm::kControl, pwm::kEnable);
    EXPECT_TRUE(mBoard.pwm().running());
    platform::sys().usleep(2500);
    mPwm->write(pwm::kControl, 0);
    EXPECT_FALSE(mBoard.pwm().running()) << "without waiting for time to pass";
    EXPECT_EQ(mBoard.timeline().history("FRAME_PULSE"),
              (std::vector<std::pair<std::int64_t, std::uint64_t>>{
                  {0, 1}, {100, 0}, {1000, 1}, {1100, 0}, {2000, 1}, {2100, 0}}));
    mPwm->write(pwm::kControl, pwm::kInvertPulse);
    EXPECT_EQ(mBoard.timeline().history("FRAME_PULSE").back(), (std::pair<std::int64_t, std::uint64_t>{2500, 1}))
        << "an inverted pulse idles high";
}

}  // namespace
