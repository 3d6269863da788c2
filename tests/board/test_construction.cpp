// The plug-in's entry points and the board before initialize(): construction, destruction and constant answers.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"

#include "framekit/plugin_library.h"

#include <stdexcept>

namespace
{

using namespace RozEdarur;

using tcConstructionTest = tcSensorBoardTest;

// An emulated board whose device tree lacks one control line: the sensor's constructor throws.
class tcMissingLineBoard : public emu::tcEmulatedBoard
{
public:
    // Keeps the one line name this board hides; every other name still reaches the emulated board.
    explicit tcMissingLineBoard(std::string aMissing)
        : mMissing(std::move(aMissing))
    {
    }
    // Answers -1 for the hidden name and hands every other name to emu::tcEmulatedBoard. The
    // comparison goes through std::string's operator==, so it compares characters and not
    // pointers.
    int gpioFind(const char* apName) override
    {
        return apName == mMissing ? -1 : emu::tcEmulatedBoard::gpioFind(apName);
    }

private:
    std::string mMissing;
};

// Construction alone must print the board's line last and leave the sensor untouched: no SPI frame
// is sent and XRESET stays at level 0.
TEST_F(tcConstructionTest, ConstructionPrintsItsLineAndTouchesNoSensorRegister)
{
    std::string output;
    output = stdoutOf([this] { mSensorBoard = std::make_unique<tc120MXSSensorBoard>("/dev/spidev0.0"); });
    const std::string line = "Constructing tc120MXSSensorBoard\n";
    // Without this guard, output.size() - line.size() would wrap around as an unsigned value, and
    // substr would throw instead of failing the check.
    ASSERT_GE(output.size(), line.size());
    EXPECT_EQ(output.substr(output.size() - line.size()), line) << "its own line comes after the members' lines";
    EXPECT_TRUE(mBoard.sensor().transfers().empty()) << "no SPI frame before initialize()";
    EXPECT_EQ(mBoard.gpio().level("XRESET"), 0);
}

// Every getter answers a fixed value before initialize(), and every unsupported setter or getter
// answers eeNotSupported.
TEST_F(tcConstructionTest, BoardNeverInitializedAnswersItsConstants)
{
    tc120MXSSensorBoard& b = board();
    EXPECT_FALSE(b.isCapturing());
    EXPECT_EQ(b.getROI(), kFullArray);
    EXPECT_EQ(b.getVerticalBin(), 1);
    EXPECT_EQ(b.getHorizontalBin(), 1);
    EXPECT_EQ(b.validate(), 0);
    EXPECT_EQ(b.getShutterMode(), eeRollingShutter);
    EXPECT_EQ(b.getTrigger(), eeFreeRunning);
    EXPECT_EQ(b.getTestPattern(), eeTestPatternOff);
    EXPECT_EQ(b.getFrameInterval(), 0);
    // Starts at true, so the check below shows that getMirroring writes false even while it
    // answers eeNotSupported.
    bool mirrored = true;
    EXPECT_EQ(b.getMirroring(true, &mirrored), eeNotSupported);
    EXPECT_FALSE(mirrored);
    // One output variable shared by every getter lambda below; the test never reads it afterwards.
    int value = 0;
    // Every operation this board does not support answers 7 and changes nothing.
    const std::vector<std::pair<const char*, std::function<int()>>> unsupported = {
        {"power(true)", [&] { return b.power(true); }},
        {"power(false)", [&] { return b.power(false); }},
        {"setClockSetting", [&] { return b.setClockSetting(3); }},
        {"setVerticalBin", [&] { return b.setVerticalBin(2); }},
        {"setHorizontalBin", [&] { return b.setHorizontalBin(2); }},
        {"setShutterMode", [&] { return b.setShutterMode(eeGlobalShutter); }},
        {"save", [&] { return b.save(1); }},
        {"recall", [&] { return b.recall(1); }},
        {"setMirroring", [&] { return b.setMirroring(true, true); }},
        {"setAnalogGain", [&] { return b.setAnalogGain(2); }},
        {"getAnalogGain", [&] { return b.getAnalogGain(&value); }},
        {"setBlackLevel", [&] { return b.setBlackLevel(2); }},
        {"getBlackLevel", [&] { return b.getBlackLevel(&value); }},
        {"setFanMode", [&] { return b.setFanMode(2); }},
        {"getFanMode", [&] { return b.getFanMode(&value); }},
        {"setCoolerTarget", [&] { return b.setCoolerTarget(2); }},
        {"getCoolerTarget", [&] { return b.getCoolerTarget(&value); }},
        {"setLedState", [&] { return b.setLedState(2); }},
    };
    // Each operation's name is streamed with its expectation, so a failure names the call that
    // answered something else.
    for (const auto& operation : unsupported)
    {
        EXPECT_EQ(operation.second(), eeNotSupported) << operation.first;
    }
    // The refused setVerticalBin(2) and setShutterMode(eeGlobalShutter) left the getters' answers
    // as they were.
    EXPECT_EQ(b.getVerticalBin(), 1);
    EXPECT_EQ(b.getShutterMode(), eeRollingShutter);
    EXPECT_EQ(mBoard.gpio().level("XRESET"), 0) << "power(true) drove no line";
}

// The board's FPGA window matches board_map, it has four trigger pins that are all 0, and it has a
// single ROI.
TEST_F(tcConstructionTest, BaseHoldsTheFpgaRangeAndAllZeroTriggerPins)
{
    tc120MXSSensorBoard& b = board();
    EXPECT_EQ(b.fpgaBase(), board_map::kFpgaWindow);
    EXPECT_EQ(b.fpgaLength(), board_map::kFpgaWindowLength);
    EXPECT_EQ(b.triggerPins(), (std::vector<unsigned>{0, 0, 0, 0}));
    EXPECT_EQ(b.getNumPins(), 4);
    EXPECT_EQ(b.getNumberOfROI(), 1);
}

// A missing control line makes the sensor's constructor throw: the FPGA windows already mapped are unmapped and
// every descriptor is closed again before the exception leaves.
TEST_F(tcConstructionTest, SensorConstructorFailureReleasesTheFpgaAndPropagates)
{
    // Hiding MCLK_ENABLE lets the FPGA member be built before the sensor's line lookup fails.
    tcMissingLineBoard missing("MCLK_ENABLE");
    const platform::tcInstalledSystem installed(missing);
    std::string output;
    // stderrOf wraps stdoutOf so both streams are captured; the board is a temporary built inside
    // EXPECT_THROW.
    stderrOf([&]
             { output = stdoutOf([] { EXPECT_THROW(tc120MXSSensorBoard("/dev/spidev0.0"), std::runtime_error); }); });
    // The board's own line comes after its members are built, so a throw from a member means the
    // line is never printed.
    EXPECT_EQ(output.find("Constructing tc120MXSSensorBoard"), std::string::npos);
    EXPECT_FALSE(missing.fpga().mapCalls().empty()) << "the FPGA member was constructed first";
    EXPECT_TRUE(missing.fpga().mappings().empty());
    EXPECT_EQ(missing.openDescriptors(), 0);
}

// Loads the plug-in on first use and owns both the library and the board the library makes.
class tcPluginTest : public tcSensorBoardTest
{
protected:
    tcPluginLibrary& plugin()
    {
        // The library is loaded lazily, so a test that never calls plugin() never loads it.
        if (!mPlugin)
        {
            mPlugin = std::make_unique<tcPluginLibrary>(HIRESCAM_PLUGIN);
        }
        return *mPlugin;
    }
    // The plug-in's board is released first, then the library, then the fixture's own state, which
    // is the reverse of the order they were made.
    void TearDown() override
    {
        mPluginBoard.reset();
        mPlugin.reset();
        tcSensorBoardTest::TearDown();
    }

    std::unique_ptr<tcPluginLibrary> mPlugin;
    std::unique_ptr<tcSensorBoard> mPluginBoard;
};

// sensorType() answers 8 both before and after the plug-in has made a board.
TEST_F(tcPluginTest, SensorTypeIsEightWithOrWithoutABoard)
{
    EXPECT_EQ(plugin().sensorType(), 8);
    stdoutOf([this] { mPluginBoard = plugin().makeSensor("/dev/spidev0.0"); });
    EXPECT_EQ(plugin().sensorType(), 8);
}

TEST_F(tcPluginTest, MakeSensorBuildsTheBoardOnTheDeviceAndDeletesItThroughTheBase)
{
    // An empty device name is accepted at construction; it only fails once initialize() tries to
    // open it.
    std::string output = stdoutOf([this] { mPluginBoard = plugin().makeSensor(""); });
    ASSERT_NE(mPluginBoard, nullptr);
    EXPECT_NE(output.find("Constructing tc120MXSSensorBoard\n"), std::string::npos);
    // The pointer returned as tcSensorBoard must also be usable as a tcMultipleROISensor.
    EXPECT_NE(dynamic_cast<tcMultipleROISensor*>(mPluginBoard.get()), nullptr);
    ROI full = mPluginBoard->getROI();
    EXPECT_EQ(full, kFullArray);
    // The sensor got the empty device name: powering up cannot open it.
    mPluginBoard->setStatusReporter(&mStatus);
    stderrOf([this] { stdoutOf([this] { EXPECT_THROW(mPluginBoard->initialize(), std::runtime_error); }); });
    // A failed initialize() still leaves the FPGA mapped; only destroying the board releases it.
    EXPECT_FALSE(mBoard.fpga().mappings().empty());
    mPluginBoard.reset();
    EXPECT_TRUE(mBoard.fpga().mappings().empty()) << "the virtual destructor released every core";
    EXPECT_EQ(mBoard.openDescriptors(), 0);
}

// LeakSanitizer checks this one: no board memory is taken before the string constructor throws.
TEST_F(tcPluginTest, MakeSensorOfANullDeviceThrowsLogicErrorAndBuildsNothing)
{
    // A null device throws before anything prints, so the captured output must be empty.
    EXPECT_EQ(stdoutOf([this] { EXPECT_THROW(plugin().makeSensor(nullptr), std::logic_error); }), "");
    EXPECT_TRUE(mBoard.fpga().mapCalls().empty()) << "no member was constructed";
}

TEST_F(tcPluginTest, MakeSensorFailureInAMemberFreesTheBoardAndPropagates)
{
    // Hiding XRESET makes a member fail inside makeSensor after the FPGA member was mapped.
    tcMissingLineBoard missing("XRESET");
    const platform::tcInstalledSystem installed(missing);
    stderrOf([this] { stdoutOf([this] { EXPECT_THROW(plugin().makeSensor("/dev/spidev0.0"), std::runtime_error); }); });
    EXPECT_FALSE(missing.fpga().mapCalls().empty());
    EXPECT_TRUE(missing.fpga().mappings().empty());
    EXPECT_EQ(missing.openDescriptors(), 0);
}

}  // namespace
