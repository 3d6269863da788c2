// Wrong drivers against the emulated board: each case breaks one rule the real hardware has, through the seam,
// and the board records the violation or the link does not come up; the right sequence beside them passes clean.
#include "boardio/ads7828.h"
#include "boardio/gpio.h"
#include "boardio/spi_device.h"
#include "emulator/frame_controller_model.h"
#include "sys/core_window.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/gatecores_map.h"
#include "tests/seqforge/timing_core_map.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

LOG_DEFINE_CATEGORY(Test)

using namespace frame_ctrl_map;
namespace pwm = gatecores_map::pwm;
namespace bad_pixel = gatecores_map::bad_pixel;

// Register frames of the sensor: write bit, 11-bit address, 28-bit value, most significant byte first.
std::vector<char> registerFrame(std::uint16_t aAddress, std::uint32_t aValue)
{
    return {static_cast<char>(0x80 | (aAddress >> 4)), static_cast<char>(((aAddress & 0xF) << 4) | (aValue >> 24)),
            static_cast<char>(aValue >> 16), static_cast<char>(aValue >> 8), static_cast<char>(aValue)};
}
// What the start-up script gives the sensor: lines of 500 master-clock cycles, rows 32 to 9215, read out in
// (500 * (9215 - 32 + 35) + 44) / 45 us; and frame state 1, in which it takes frame triggers.
constexpr std::uint32_t kLineLength500 = (500U - 1U) << sensor_map::kHorizontalPeriodShift;
constexpr std::uint32_t kFullWindow = 32U + 9215U * sensor_map::kReadoutLastRowUnit;
// Rows 32 to 39: read out in (500 * (8 + 34) + 44) / 45 us.
constexpr std::uint32_t kEightRows = 32U + 39U * sensor_map::kReadoutLastRowUnit;
constexpr std::int64_t kFullFrameReadoutUs = 102423;
constexpr std::uint32_t kTakingFrames = 1U << sensor_map::kFrameStateShift;

namespace timing = timing_core_map;
// The emulated board's timing-generator core: its address and RAM, as the board's test face gives them.
constexpr std::uint32_t kTimingRamWords = 1024;
platform::tcCoreWindow timingCore()
{
    return platform::tcCoreWindow(platform::sys(), emu::tcTimingCoreModel::kBase, 4096, logCategoryTest());
}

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
        mFrameController =
            std::make_unique<platform::tcCoreWindow>(platform::sys(), frame_ctrl_map::kBase, 4096, logCategoryTest());
        mPwm = std::make_unique<platform::tcCoreWindow>(platform::sys(), pwm::kBase, 4096, logCategoryTest());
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

    // Both lines idle low from power-on, so the sensor has been held in reset with its clock off since then.
    void release()
    {
        platform::sys().usleep(emu::tcSpiSensorModel::kMinResetUs);
        releaseAtOnce();
    }
    void releaseAtOnce() { ASSERT_EQ(mReset->SetValue(1), 0); }
    void holdInReset() { ASSERT_EQ(mReset->SetValue(0), 0); }
    void clock() { ASSERT_EQ(mClock->SetValue(1), 0); }
    void settleClock() { platform::sys().usleep(emu::tcSpiSensorModel::kClockSettleUs); }
    // The sensor as power-up and the register script leave it: out of reset long enough, clocked, SPI set to
    // mode 0, 4 MHz.
    void runSensor()
    {
        release();
        clock();
        platform::sys().usleep(emu::tcSpiSensorModel::kReleaseToFrameUs);
        configure([](tsSPIConfiguration& aConfiguration) { aConfiguration.speedHz = 4000000; });
    }
    // The running sensor set up as the start-up script and a capture start leave it.
    void takeFullFrames()
    {
        runSensor();
        sendFrame(registerFrame(sensor_map::kHorizontalPeriod, kLineLength500));
        sendFrame(registerFrame(sensor_map::kReadoutWindow, kFullWindow));
        sendFrame(registerFrame(sensor_map::kFrameControl, kTakingFrames));
    }
    void waitForThePll() { platform::sys().usleep(emu::tcFrameControllerModel::kPllLockUs); }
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
        mPwm->write(pwm::kPeriod, pwm::kCyclesPerUs * 106713);
        mPwm->write(pwm::kControl, pwm::kEnable);
    }
    // Frame pulses of aPeriodCycles with the board's 1 us pulse, inverted or not; the invert bit is set first, as
    // the bring-up does, so that the first pulse comes at the end of the first period.
    void pulseFrames(std::uint32_t aPeriodCycles, bool aInverted)
    {
        const std::uint32_t invert = aInverted ? pwm::kInvertPulse : 0;
        mPwm->write(pwm::kPeriod, aPeriodCycles);
        mPwm->write(pwm::kDuty, pwm::kCyclesPerUs);
        mPwm->write(pwm::kControl, invert);
        mPwm->write(pwm::kControl, invert | pwm::kEnable);
    }
    platform::tcCoreWindow& frameController() { return *mFrameController; }
    platform::tcCoreWindow& pwmCore() { return *mPwm; }
    emu::tcEmulatedBoard& board() { return mBoard; }
    // The bring-up's link training up to the DPA lock, with the sensor streaming: the lanes lock at once.
    void startTraining()
    {
        platform::tcCoreWindow& link = *mFrameController;
        link.write(kLaneInversion, emu::tcFrameControllerModel::kDefaultWiring);
        startFrames();
        link.write(kControl, kEnable);
        link.write(kDpaHold, 0);
        link.write(kDpaReset, kAllLanes);
        link.write(kDpaFifoReset, kAllLanes);
        link.write(kDpaReset, 0);
    }
    // The running sensor's lines and readout window, and the link trained as the bring-up trains it while the
    // sensor streams outside a capture frame state (no frame yet); the pulses stop after it, the held lanes
    // keep their lock.
    void trainLink(std::uint32_t aWindow = kFullWindow)
    {
        runSensor();
        sendFrame(registerFrame(sensor_map::kHorizontalPeriod, kLineLength500));
        sendFrame(registerFrame(sensor_map::kReadoutWindow, aWindow));
        waitForThePll();
        startTraining();
        mFrameController->write(kDpaFifoReset, 0);
        mFrameController->write(kDpaHold, kAllLanes);
        mPwm->write(pwm::kControl, 0);
    }
    // Runs time on to the first frame after pulseFrames of 106713 us: the 1 us pulse that ends the first period
    // starts it, 1 us before the period's end.
    void awaitFirstFrame() { platform::sys().usleep(106713 - 1); }
    // The frame controller's cut (resolution, blank offset, region origin: the full array's by default), then
    // frames, up to the first one's start.
    void cutFrames(std::uint32_t aResolution = halves(9184, 13280), std::uint32_t aBlankOffset = halves(33, 32),
                   std::uint32_t aOrigin = 0)
    {
        mFrameController->write(kResolution, aResolution);
        mFrameController->write(kBlankOffset, aBlankOffset);
        mFrameController->write(kRoiOrigin, aOrigin);
        sendFrame(registerFrame(sensor_map::kFrameControl, kTakingFrames));
        pulseFrames(pwm::kCyclesPerUs * 106713, true);
        awaitFirstFrame();
    }

protected:
    std::unique_ptr<Corvid::tcGpioSingle> mReset;
    std::unique_ptr<Corvid::tcGpioSingle> mClock;
    std::unique_ptr<tcSPIDevice> mSpi;
    std::unique_ptr<platform::tcCoreWindow> mFrameController;
    std::unique_ptr<platform::tcCoreWindow> mPwm;
};

struct tsViolationCase
{
    const char* name;
    std::function<void(tcStrictBoardTest&)> drive;
    const char* violation;             // how the one violation's text ends
    std::size_t registersWritten = 0;  // by the case's right steps before the wrong one
};

class tcViolationTest : public tcStrictBoardTest, public ::testing::WithParamInterface<tsViolationCase>
{
public:
    // The fixture's helpers for the cases' lambdas.
    using tcStrictBoardTest::awaitFirstFrame;
    using tcStrictBoardTest::clock;
    using tcStrictBoardTest::configure;
    using tcStrictBoardTest::cutFrames;
    using tcStrictBoardTest::holdInReset;
    using tcStrictBoardTest::pulseFrames;
    using tcStrictBoardTest::release;
    using tcStrictBoardTest::releaseAtOnce;
    using tcStrictBoardTest::runSensor;
    using tcStrictBoardTest::sendFrame;
    using tcStrictBoardTest::settleClock;
    using tcStrictBoardTest::takeFullFrames;
    using tcStrictBoardTest::trainLink;
    platform::tcCoreWindow& frameController() { return *mFrameController; }
    emu::tcEmulatedBoard& board() { return mBoard; }
};

TEST_P(tcViolationTest, IsRecordedWithItsTimeAndTheRightSequenceIsNot)
{
    const tsViolationCase& c = GetParam();
    provokesViolations();
    platform::sys().usleep(1234);
    c.drive(*this);
    ASSERT_EQ(mBoard.violations().size(), 1U);
    // The whole rule, so that the texts of two rules cannot be told apart only by a word the row leaves out.
    const std::string& text = mBoard.violations()[0].text;
    const std::string ending = c.violation;
    EXPECT_TRUE(text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
        << text;
    EXPECT_EQ(mBoard.violations()[0].timeUs, mBoard.nowUs()) << "the time of the access, the case's last step";
    EXPECT_EQ(mBoard.sensor().registers().size(), c.registersWritten) << "a refused frame writes nothing";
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
                            platform::sys().usleep(emu::tcSpiSensorModel::kReleaseToFrameUs);
                            aTest.clock();
                            aTest.sendFrame();
                        },
                        "before its master clock ran 10 us"},
        tsViolationCase{"FrameTooSoonAfterTheResetRelease",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.release();
                            aTest.clock();
                            aTest.settleClock();
                            aTest.sendFrame();
                        },
                        "10 us after XRESET released it; it needs 10000 us"},
        tsViolationCase{"ResetReleasedBeforeItsMinimumPulse", [](tcStrictBoardTest& aTest) { aTest.releaseAtOnce(); },
                        "XRESET released after 1234 us low with MCLK_ENABLE low; the sensor's reset needs 300000 us"},
        tsViolationCase{"ClockStartedWhileHeldInReset", [](tcStrictBoardTest& aTest) { aTest.clock(); },
                        "MCLK_ENABLE raised while XRESET held the sensor in reset"},
        tsViolationCase{"ResetWithTheClockLeftRunning",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.holdInReset();
                            platform::sys().usleep(emu::tcSpiSensorModel::kMinResetUs);
                            aTest.releaseAtOnce();
                        },
                        "XRESET released after 0 us low with MCLK_ENABLE low; the sensor's reset needs 300000 us"},
        tsViolationCase{"FramesPacedFasterThanTheSensorReadsThemOut",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.takeFullFrames();
                            // The 106713 us interval written as cycles of a 1 MHz clock: 2371.4 us at 45 MHz, so the
                            // pulses end the periods at 2372 and 4743 us and begin 1 us before.
                            aTest.pulseFrames(106713, true);
                            platform::sys().usleep(2 * 2371);
                        },
                        "frame trigger 2371 us after the last frame's start, within the sensor's frame readout time "
                        "of 102423 us",
                        3},
        tsViolationCase{"FrameWithinTheReadoutOfAFrameWhoseWindowShrankAfterItsStart",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.takeFullFrames();
                            aTest.pulseFrames(106713, true);
                            platform::sys().usleep(2371);
                            aTest.sendFrame(registerFrame(4, kEightRows));
                            platform::sys().usleep(2371);
                        },
                        "frame trigger 2371 us after the last frame's start, within the sensor's frame readout time "
                        "of 102423 us",
                        3},
        tsViolationCase{"FrameToAnUnpoweredSensor",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.board().setRail(3, 0.0F);
                            aTest.runSensor();
                            aTest.sendFrame();
                        },
                        "reached an unpowered sensor"},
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
                        "is not in 8-bit words"},
        tsViolationCase{"FrameLeastSignificantBitFirst",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.configure([](tsSPIConfiguration& aConfiguration) { aConfiguration.lsbFirst = 1; });
                            aTest.sendFrame();
                        },
                        "is sent least significant bit first"},
        tsViolationCase{"FrameOfFourBytes",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame({'\x83', '\xA0', '\x0A', '\x40'});
                        },
                        "is no register frame (5 bytes, write bit set)"},
        tsViolationCase{"FrameWithoutTheWriteBit",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame({'\x03', '\xA0', '\x0A', '\x40', '\xA0'});
                        },
                        "is no register frame (5 bytes, write bit set)"},
        tsViolationCase{"LineDrivenThatWasNeverRequested",
                        [](tcStrictBoardTest&)
                        {
                            platform::tcSystem& system = platform::sys();
                            EXPECT_EQ(system.gpioSetValue(system.gpioFind("TRIGGER_IN"), 1), -1);
                        },
                        "TRIGGER_IN driven without being requested as an output"},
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
        tsViolationCase{
            "RegisterWrittenAfterTheThreadsOwnRamWritesWithoutABarrier",
            [](tcStrictBoardTest& aTest)
            {
                platform::tcCoreWindow map(platform::sys(), bad_pixel::kMap, 4096, logCategoryTest());
                platform::tcCoreWindow reader(platform::sys(), bad_pixel::kReader, 4096, logCategoryTest());
                map.write(0, 0x12345678);
                // Another thread's register write in between is not this thread's barrier.
                std::thread([&aTest] { aTest.pwmCore().write(pwm::kPeriod, pwm::kCyclesPerUs * 1000); }).join();
                reader.write(bad_pixel::kMapCount, 1);
            },
            "register write to 0xff216004 after RAM writes with no write barrier between: the FPGA may "
            "read the RAM before they land"},
        tsViolationCase{"AccessOutsideEveryMapping", [](tcStrictBoardTest& aTest)
                        { aTest.frameController().write(4096, 1); }, "outside every mapping of /dev/mem"},
        // The timing-generator core that seqforge loads.
        tsViolationCase{"ReadOfTheTimingCoresWriteOnlyControl", [](tcStrictBoardTest&)
                        { EXPECT_EQ(timingCore().read(timing::OffsetOf(timing::kControl)), 0U); },
                        "read of timing core offset 0x8, a write-only register"},
        tsViolationCase{"TimingCoreRegisterItDoesNotDecode",
                        [](tcStrictBoardTest&) { timingCore().write(timing::OffsetOf(timing::kUnused), 1); },
                        "write to timing core offset 0x4, outside its register map"},
        tsViolationCase{"TimingCoreRamAddressPastItsRam", [](tcStrictBoardTest&)
                        { timingCore().write(timing::OffsetOf(timing::kRamAddress), kTimingRamWords); },
                        "timing core RAM address 1024 past its 1024-word RAM"},
        tsViolationCase{"TimingCoreDataWrittenOnPastItsLastWord",
                        [](tcStrictBoardTest&)
                        {
                            platform::tcCoreWindow core = timingCore();
                            core.write(timing::OffsetOf(timing::kRamAddress), kTimingRamWords - 1);
                            core.write(timing::OffsetOf(timing::kRamData), 1);
                            core.write(timing::OffsetOf(timing::kRamData), 2);
                        },
                        "RAM write through the timing core's data port at word 1024, past its 1024-word RAM"},
        tsViolationCase{"TimingCoreDataReadOnPastItsLastWord",
                        [](tcStrictBoardTest&)
                        {
                            platform::tcCoreWindow core = timingCore();
                            core.write(timing::OffsetOf(timing::kRamAddress), kTimingRamWords - 1);
                            core.read(timing::OffsetOf(timing::kRamData));
                            EXPECT_EQ(core.read(timing::OffsetOf(timing::kRamData)), 0U);
                        },
                        "RAM read through the timing core's data port at word 1024, past its 1024-word RAM"},
        tsViolationCase{"JumpTableEntryWithBitsAnEntryDoesNotHave",
                        [](tcStrictBoardTest&) { timingCore().write(timing::OffsetOf(timing::kJumpTable), 0xC155); },
                        "timing core jump-table entry 0xc155 sets bits 0x4000 that an entry does not have"},
        tsViolationCase{"TimingStrobeWrittenWithAnotherValue",
                        [](tcStrictBoardTest&) { timingCore().write(timing::OffsetOf(timing::kStrobe), 2); },
                        "timing core strobe written 0x2; it takes 1 and 0"},
        tsViolationCase{"TimingStrobeDroppedWithoutItsPulse",
                        [](tcStrictBoardTest&)
                        {
                            platform::tcCoreWindow core = timingCore();
                            core.write(timing::OffsetOf(timing::kStrobe), 1);
                            core.write(timing::OffsetOf(timing::kStrobe), 0);
                        },
                        "timing core strobe pulse of 0 us; the core takes a pulse of at least 1 us"},
        // Register values the sensor does not take: the register keeps its value.
        tsViolationCase{"RegisterTheSensorDoesNotHave",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            // The script's delay address 400 read as decimal.
                            aTest.sendFrame(registerFrame(400, 0x64));
                        },
                        "sensor register 0x190 value 0x64: the sensor has no register 0x190 (its registers are 0x0 "
                        "to 0x17f)"},
        tsViolationCase{"ReservedBitsOfTheLineLength",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame(registerFrame(sensor_map::kHorizontalPeriod, kLineLength500 | 1U));
                        },
                        "sensor register 0x0 value 0x7cc01: reserved bits 0x1 set (the line length is bits 22..10)"},
        tsViolationCase{"ReservedBitsOfTheFrameControl",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame(registerFrame(sensor_map::kFrameControl, kTakingFrames << 4));
                        },
                        "sensor register 0x3 value 0x400000: reserved bits 0x400000 set (bits 27..22)"},
        tsViolationCase{"VerticalModeCodeAboveFive",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            // A binning factor of 7 written as it is instead of as its code 4.
                            aTest.sendFrame(
                                registerFrame(sensor_map::kFrameControl, 7U << sensor_map::kVerticalModeShift));
                        },
                        "sensor register 0x3 value 0x38000: vertical mode code 7 (bits 17..15) above 5"},
        tsViolationCase{"GainCodeTheSensorDoesNotHave",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame(registerFrame(sensor_map::kGain, 5U << sensor_map::kGainShift));
                        },
                        "sensor register 0x7a value 0xa0: gain code 5 is none of 3, 7, 12, 13 and 15"},
        tsViolationCase{"GainCodeInTheWrongBits",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.runSensor();
                            aTest.sendFrame(registerFrame(sensor_map::kGain, 15U << (sensor_map::kGainShift + 1)));
                        },
                        "sensor register 0x7a value 0x3c0: reserved bits 0x200 set (the gain code is bits 8..5)"},
        // Frames the frame controller cannot cut as its registers say.
        tsViolationCase{"FrameWithTheLinkDown",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.takeFullFrames();
                            aTest.frameController().write(kControl, kEnable);
                            aTest.pulseFrames(pwm::kCyclesPerUs * 106713, true);
                            aTest.awaitFirstFrame();
                        },
                        "frame started with the link down: the frame controller's lanes are not aligned", 3},
        tsViolationCase{"RegionOutsideTheRowsTheSensorReads",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.trainLink(kEightRows);
                            aTest.cutFrames();
                        },
                        "region rows 0 to 9183 are not inside the image rows 0 to 7 that the sensor reads", 3},
        tsViolationCase{"ResolutionPastTheLinesEnd",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.trainLink();
                            aTest.cutFrames(halves(9184, 13280), halves(33, 64), halves(0, 32));
                        },
                        "resolution width 13280 from horizontal offset 64 passes the end of the sensor's "
                        "13312-column lines",
                        3},
        tsViolationCase{"ResolutionFromTheWrongVerticalOffset",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.trainLink();
                            aTest.cutFrames(halves(9184, 13280), halves(34, 32));
                        },
                        "resolution of 9184 rows from vertical offset 34 takes lines without rows (the sensor's "
                        "rows are lines 33 to 9216)",
                        3},
        tsViolationCase{"ResolutionNeverProgrammed",
                        [](tcStrictBoardTest& aTest)
                        {
                            aTest.trainLink();
                            aTest.cutFrames(0, 0);
                        },
                        "resolution 0 x 0 takes no pixels", 3}),
    [](const ::testing::TestParamInfo<tsViolationCase>& aInfo) { return aInfo.param.name; });

// The link trained before the first frame and the full array's cut: the frame controller takes each frame as the
// sensor sends it, with what it decoded.
TEST_F(tcStrictBoardTest, RightLinkAndCutTakeTheFramesWithoutViolation)
{
    trainLink();
    cutFrames();
    platform::sys().usleep(106713);
    EXPECT_EQ(mBoard.frames().frames(), 2U);
    const emu::tsFrame& frame = mBoard.frames().last();
    EXPECT_TRUE(frame.cut.linkUp);
    EXPECT_EQ(frame.startUs, mBoard.nowUs());
    EXPECT_EQ(frame.endUs, frame.startUs + kFullFrameReadoutUs);
    EXPECT_EQ(frame.sensor.imageRows(), 9184U);
    EXPECT_EQ(frame.sensor.exposureUs, 106713) << "frame state 1: the whole interval since the frame before";
}

TEST_F(tcStrictBoardTest, RightSensorSequenceTakesTheFrameWithoutViolation)
{
    runSensor();
    sendFrame();
    EXPECT_EQ(mBoard.sensor().registers().at(0x3A), 0x0A40A0U);
    // A reset pulse returns the registers to their reset state; the clock stops first, as a reset needs.
    ASSERT_EQ(mClock->SetValue(0), 0);
    holdInReset();
    EXPECT_TRUE(mBoard.sensor().registers().empty());
}

// The link bring-up with one thing left out, wrong or out of order; nothing here is a violation: the link just
// does not come up.
struct tsLinkCase
{
    const char* name;
    bool powered = true;
    bool released = true;
    bool clocked = true;
    std::int64_t pllWaitUs = emu::tcFrameControllerModel::kPllLockUs;
    bool framesRunning = true;
    bool resetPulse = true;
    bool fifoResetFirst = false;  // the FIFO reset before the DPA reset
    std::int64_t dpaLockUs = emu::tcFrameControllerModel::kDpaLockUs;
    std::int64_t fifoReleaseUs = 10000;  // after the DPA reset release
    std::int64_t holdUs = 10000;         // after the DPA reset release
    bool fifoReleased = true;
    bool held = true;
    std::uint32_t inversion = emu::tcFrameControllerModel::kDefaultWiring;
    std::uint32_t status;   // after the sequence
    std::uint32_t dpaLock;  // after the sequence
};

class tcLinkTest : public tcStrictBoardTest, public ::testing::WithParamInterface<tsLinkCase>
{
protected:
    void dpaResetPulse(bool aFifoResetFirst)
    {
        platform::tcCoreWindow& link = *mFrameController;
        if (aFifoResetFirst)
        {
            link.write(kDpaFifoReset, kAllLanes);
        }
        link.write(kDpaReset, kAllLanes);
        if (!aFifoResetFirst)
        {
            link.write(kDpaFifoReset, kAllLanes);
        }
        link.write(kDpaReset, 0);
    }
};

TEST_P(tcLinkTest, ComesUpOnlyWithTheWholeSequenceInOrder)
{
    const tsLinkCase& c = GetParam();
    platform::tcSystem& system = platform::sys();
    mBoard.frameController().setDpaLockTime(c.dpaLockUs);
    if (!c.powered)
    {
        mBoard.setRail(6, 0.0F);
    }
    system.usleep(emu::tcSpiSensorModel::kMinResetUs);
    if (c.released)
    {
        releaseAtOnce();
    }
    if (c.clocked)
    {
        clock();
        settleClock();
    }
    system.usleep(c.pllWaitUs);
    platform::tcCoreWindow& link = *mFrameController;
    link.write(kLaneInversion, c.inversion);
    if (c.framesRunning)
    {
        startFrames();
    }
    link.write(kControl, kEnable);
    link.write(kDpaHold, 0);
    if (c.resetPulse)
    {
        dpaResetPulse(c.fifoResetFirst);
    }
    // The FIFO release and the hold, each at its time after the DPA reset release, in time order.
    const bool fifoFirst = c.fifoReleaseUs <= c.holdUs;
    const std::int64_t firstUs = fifoFirst ? c.fifoReleaseUs : c.holdUs;
    system.usleep(static_cast<useconds_t>(firstUs));
    if (fifoFirst ? c.fifoReleased : c.held)
    {
        link.write(fifoFirst ? kDpaFifoReset : kDpaHold, fifoFirst ? 0 : kAllLanes);
    }
    system.usleep(static_cast<useconds_t>((fifoFirst ? c.holdUs : c.fifoReleaseUs) - firstUs));
    if (fifoFirst ? c.held : c.fifoReleased)
    {
        link.write(fifoFirst ? kDpaHold : kDpaFifoReset, fifoFirst ? kAllLanes : 0);
    }
    system.usleep(100000);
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

// Lanes that take 5 ms to lock, so that a step can come before their lock.
constexpr std::int64_t kSlowDpaUs = 5000;

INSTANTIATE_TEST_SUITE_P(
    WrongDrivers, tcLinkTest,
    ::testing::Values(linkCase(
                          "TheRealSequence", [](tsLinkCase&) {}, kLocked | kAligned, kAllLanes),
                      linkCase(
                          "TheRealSequenceWithSlowLanes", [](tsLinkCase& c) { c.dpaLockUs = kSlowDpaUs; },
                          kLocked | kAligned, kAllLanes),
                      linkCase(
                          "SensorUnpowered", [](tsLinkCase& c) { c.powered = false; }, 0, 0),
                      linkCase(
                          "SensorInReset",
                          [](tsLinkCase& c)
                          {
                              c.released = false;
                              c.clocked = false;
                          },
                          0, 0),
                      linkCase(
                          "SensorUnclocked", [](tsLinkCase& c) { c.clocked = false; }, 0, 0),
                      linkCase(
                          "TrainedBeforeThePllLocked", [](tsLinkCase& c) { c.pllWaitUs = 0; }, kLocked, 0),
                      linkCase(
                          "PwmStopped", [](tsLinkCase& c) { c.framesRunning = false; }, kLocked, 0),
                      linkCase(
                          "NoDpaResetPulse", [](tsLinkCase& c) { c.resetPulse = false; }, kLocked, 0),
                      linkCase(
                          "FifoResetBeforeTheDpaReset", [](tsLinkCase& c) { c.fifoResetFirst = true; }, kLocked, 0),
                      linkCase(
                          "FifoResetReleasedBeforeTheLanesLocked",
                          [](tsLinkCase& c)
                          {
                              c.dpaLockUs = kSlowDpaUs;
                              c.fifoReleaseUs = 1000;
                          },
                          kLocked, kAllLanes),
                      linkCase(
                          "LanesHeldBeforeTheyLocked",
                          [](tsLinkCase& c)
                          {
                              c.dpaLockUs = kSlowDpaUs;
                              c.holdUs = 1000;
                          },
                          kLocked, 0),
                      linkCase(
                          "FifoResetNotReleased", [](tsLinkCase& c) { c.fifoReleased = false; }, kLocked, kAllLanes),
                      linkCase(
                          "LanesNotHeld", [](tsLinkCase& c) { c.held = false; }, kLocked, kAllLanes),
                      linkCase(
                          "WrongLaneMask", [](tsLinkCase& c) { c.inversion = 0; }, kLocked, kAllLanes)),
    [](const ::testing::TestParamInfo<tsLinkCase>& aInfo) { return aInfo.param.name; });

// The frame pulse at the sensor's trigger input: a frame starts where the pulse enters the input's active level,
// so a pulse of the polarity the wiring does not expect starts each frame a pulse length late.
struct tsTriggerCase
{
    const char* name;
    bool inverted;
    bool wiredActiveLow;
    std::int64_t frameStartAfterPeriodUs;
};

class tcTriggerTest : public tcStrictBoardTest, public ::testing::WithParamInterface<tsTriggerCase>
{
};

TEST_P(tcTriggerTest, FramesStartWhereThePulseEntersTheWiredActiveLevel)
{
    const tsTriggerCase& c = GetParam();
    mBoard.sensor().setTriggerActiveLow(c.wiredActiveLow);
    takeFullFrames();
    const std::int64_t start = mBoard.nowUs();
    // Periods exactly as long as the readout: the shortest pacing the sensor takes. Each ends with its 1 us pulse.
    pulseFrames(pwm::kCyclesPerUs * kFullFrameReadoutUs, c.inverted);
    platform::sys().usleep(3 * kFullFrameReadoutUs + 5);
    EXPECT_EQ(mBoard.sensor().framesStarted(), 3U);
    EXPECT_EQ(mBoard.sensor().lastFrameStartUs(), start + 3 * kFullFrameReadoutUs - 1 + c.frameStartAfterPeriodUs);
}

INSTANTIATE_TEST_SUITE_P(WrongDrivers, tcTriggerTest,
                         ::testing::Values(tsTriggerCase{"InvertedPulseOnThisBoard", true, true, 0},
                                           tsTriggerCase{"UninvertedPulseOnThisBoard", false, true, 1},
                                           tsTriggerCase{"UninvertedPulseOnABoardWiredActiveHigh", false, false, 0}),
                         [](const ::testing::TestParamInfo<tsTriggerCase>& aInfo) { return aInfo.param.name; });

TEST_F(tcStrictBoardTest, NoFramesOutsideACaptureFrameStateAndNoneInReset)
{
    runSensor();
    sendFrame(registerFrame(sensor_map::kHorizontalPeriod, kLineLength500));
    sendFrame(registerFrame(sensor_map::kReadoutWindow, kFullWindow));
    pulseFrames(pwm::kCyclesPerUs * 1000, true);
    platform::sys().usleep(5000);
    EXPECT_EQ(mBoard.sensor().framesStarted(), 0U) << "frame state 0 takes no trigger, however fast";
    sendFrame(registerFrame(sensor_map::kFrameControl, kTakingFrames));
    ASSERT_EQ(mClock->SetValue(0), 0);
    holdInReset();
    platform::sys().usleep(5000);
    EXPECT_EQ(mBoard.sensor().framesStarted(), 0U) << "a sensor in reset takes no trigger";
}

// The power-up's discarded conversion switches the converter's internal reference on; readings taken before the
// power-up's 5 ms wait has passed see the undriven reference pin and read full scale.
TEST_F(tcStrictBoardTest, SupplyReadBeforeTheReferenceSettledReadsFullScale)
{
    Corvid::tcADS7828 adc(1, 0x49, 2.5F);
    adc.SetPowerDown(false);
    adc.SetInternalReference(true);
    float reading = 0.0F;
    ASSERT_EQ(adc.Volts(0, reading, true), 0);
    platform::sys().usleep(4999);
    ASSERT_EQ(adc.Volts(0, reading, true), 0);
    EXPECT_FLOAT_EQ(reading, 4095.0F * 2.5F / 4096.0F) << "a wait of 1 ms to 4.999 ms is too short";
    platform::sys().usleep(1);
    ASSERT_EQ(adc.Volts(0, reading, true), 0);
    EXPECT_NEAR(reading, emu::tcEmulatedBoard::kNominalRails[0], 2.5F / 4096.0F);
}

TEST_F(tcStrictBoardTest, DisablingTheCoreDropsTheLinkAndStoppingFramesDropsUnheldLanes)
{
    runSensor();
    waitForThePll();
    startTraining();
    platform::tcCoreWindow& link = *mFrameController;
    ASSERT_EQ(link.read(kDpaLock), kAllLanes);
    mPwm->write(pwm::kControl, 0);
    EXPECT_EQ(link.read(kDpaLock), 0U) << "unheld lanes lose the stream";
    link.write(kControl, 0);
    EXPECT_EQ(link.read(kStatus), 0U);
}

// A frame is read out with the window it started with: a window grown after its start does not make the next
// trigger, after its own short readout, a violation; the next frame's readout is the grown window's.
TEST_F(tcStrictBoardTest, AFrameIsReadOutWithTheWindowItStartedWith)
{
    runSensor();
    sendFrame(registerFrame(0, kLineLength500));
    sendFrame(registerFrame(4, kEightRows));
    sendFrame(registerFrame(3, kTakingFrames));
    pulseFrames(pwm::kCyclesPerUs * 1000, true);  // a frame at the end of each millisecond
    platform::sys().usleep(1000);
    sendFrame(registerFrame(4, kFullWindow));
    platform::sys().usleep(1000);
    EXPECT_EQ(mBoard.sensor().framesStarted(), 2U);
    EXPECT_TRUE(mBoard.violations().empty()) << "the first frame was read out in 467 us";
    provokesViolations();
    platform::sys().usleep(1000);
    ASSERT_EQ(mBoard.violations().size(), 1U);
    EXPECT_EQ(mBoard.violations()[0].text, "frame trigger 1000 us after the last frame's start, within the sensor's "
                                           "frame readout time of 102423 us");
}

// Each period ends with its pulse: enabling the core pulses first one period later, and the pulse ends with the
// period, where the interrupt comes.
TEST_F(tcStrictBoardTest, PwmStateTakesEffectOnTheWriteAndItsFramePulseIsOnTheTimeline)
{
    mPwm->write(pwm::kPeriod, 45000);  // 1 ms
    mPwm->write(pwm::kDuty, 4500);     // 100 µs
    mPwm->write(pwm::kControl, pwm::kEnable);
    EXPECT_TRUE(mBoard.pwm().running());
    platform::sys().usleep(2500);
    mPwm->write(pwm::kControl, 0);
    EXPECT_FALSE(mBoard.pwm().running()) << "without waiting for time to pass";
    EXPECT_EQ(mBoard.timeline().history("FRAME_PULSE"),
              (std::vector<std::pair<std::int64_t, std::uint64_t>>{{900, 1}, {1000, 0}, {1900, 1}, {2000, 0}}));
    mPwm->write(pwm::kControl, pwm::kInvertPulse);
    EXPECT_EQ(mBoard.timeline().history("FRAME_PULSE").back(), (std::pair<std::int64_t, std::uint64_t>{2500, 1}))
        << "an inverted pulse idles high";
}

// A new frame interval while frames run: the running period ends at its old length, so no frame is cut short and
// the sensor gets no trigger within the readout of the frame before.
TEST_F(tcStrictBoardTest, APeriodWrittenWhileRunningTakesEffectWhenTheRunningPeriodEnds)
{
    const std::int64_t start = mBoard.nowUs();
    mPwm->write(pwm::kPeriod, 45000);  // 1 ms
    mPwm->write(pwm::kDuty, 4500);     // 100 µs
    mPwm->write(pwm::kControl, pwm::kEnable);
    platform::sys().usleep(1500);
    mPwm->write(pwm::kPeriod, 90000);  // 2 ms
    platform::sys().usleep(3000);
    EXPECT_EQ(mBoard.timeline().history("FRAME_PULSE"),
              (std::vector<std::pair<std::int64_t, std::uint64_t>>{{start + 900, 1},
                                                                   {start + 1000, 0},
                                                                   {start + 1900, 1},
                                                                   {start + 2000, 0},
                                                                   {start + 3900, 1},
                                                                   {start + 4000, 0}}));
    EXPECT_EQ(mBoard.pwm().periods(), 3U);
}

// A frame sequence needs the period's end: a driver that switches the core off before it (as if enabling pulsed at
// once) gives the sensor no frame; one that waits for the period's interrupt gets the frame, and the core is off
// before the next period ends.
TEST_F(tcStrictBoardTest, TheCorePulsesAtThePeriodsEndNotWhenItIsEnabled)
{
    takeFullFrames();
    pulseFrames(pwm::kCyclesPerUs * kFullFrameReadoutUs, true);
    platform::sys().usleep(kFullFrameReadoutUs - 2);
    mPwm->write(pwm::kControl, pwm::kInvertPulse);
    EXPECT_EQ(mBoard.sensor().framesStarted(), 0U) << "switched off before its period ended";
    pulseFrames(pwm::kCyclesPerUs * kFullFrameReadoutUs, true);
    platform::sys().usleep(kFullFrameReadoutUs);
    mPwm->write(pwm::kControl, pwm::kInvertPulse);
    EXPECT_EQ(mBoard.sensor().framesStarted(), 1U) << "switched off at its period's end";
    EXPECT_EQ(mBoard.pwm().periods(), 1U);
}

}  // namespace
