// Board command handlers (bad-pixel, exposure-mode, clock chain) and the board's reactions to register-file writes.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/board/sensor_wire.h"
#include "tests/platform/gatecores_map.h"

#include "board/bad_pixel_handler.h"
#include "board/exposure_mode_handler.h"
#include "framekit/clock_handler.h"
#include "framekit/external_exposure.h"
#include "tests/regbridge/allocation_watch.h"

#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace
{

using namespace RozEdarur;
using namespace board_map;
namespace bad_pixel = gatecores_map::bad_pixel;
using namespace frame_ctrl_map;

using tcBoardBadPixelHandler = tcBadPixelHandler<tcBadPixelReplacement>;
using tcCommandMap = std::map<std::string, tcAbstractHandler*>;

// Fills only kind, address and value; every other field of tsUpdate keeps its default.
tsUpdate notification(int aKind, std::uint32_t aAddress, std::uint32_t aValue)
{
    tsUpdate update;
    update.kind = aKind;
    update.address = aAddress;
    update.value = aValue;
    return update;
}

// The framework's end of the chain: answers every command it gets and records the events passed to it.
class tcParentHandler : public tcAbstractHandler
{
public:
    // Passes nullptr for both of tcAbstractHandler's arguments; this handler is the end of the
    // chain.
    tcParentHandler()
        : tcAbstractHandler(nullptr, nullptr)
    {
    }
    // The "parent <command>|<arguments>" reply marks a command that fell through; for example, XYZ
    // with "1 2" gives "parent XYZ|1 2".
    std::string execute(std::string& aCommand, std::string& aArguments) override
    {
        return "parent " + aCommand + "|" + aArguments;
    }
    // Records each event in the order it arrives, so a test can check that an event reached the
    // end of the chain.
    void notifyEvent(int aEvent) override { events.push_back(aEvent); }

    std::vector<int> events;
};

// A board with an external exposure input: what "EXPM" and word 0x3A200 are for.
class tcExternalExposureBoard : public tc120MXSSensorBoard, public tcExternalExposure
{
public:
    using tc120MXSSensorBoard::tc120MXSSensorBoard;
    // Stores the flag in the public member external, which the tests read directly.
    void setExternalExposure(bool aExternal) override { external = aExternal; }
    bool getExternalExposure() override { return external; }

    bool external = false;
};

class tcHandlerTest : public tcSensorBoardTest
{
protected:
    void TearDown() override
    {
        // The framework deletes the handlers before the board.
        mHandlers.clear();
        tcSensorBoardTest::TearDown();
    }

    // The board's chain in front of mParent; the test owns the handlers it made.
    tcAbstractHandler* chain(tcCommandMap* apCommands)
    {
        // getCustomHandlers links the board's handlers in front of mParent and returns the first
        // of them.
        tcAbstractHandler* head = board().getCustomHandlers(&mParent, apCommands);
        // The walk stops at mParent, so the fixture's own member never goes into a unique_ptr,
        // which would delete it a second time.
        for (tcAbstractHandler* handler = head; handler != nullptr && handler != &mParent; handler = handler->next())
        {
            mHandlers.emplace_back(handler);
        }
        return head;
    }
    // execute takes non-const references, so copies taken by value give it lvalues it is allowed
    // to change.
    static std::string reply(tcAbstractHandler* apHandler, std::string aCommand, std::string aArguments = "")
    {
        return apHandler->execute(aCommand, aArguments);
    }
    // Replaces the fixture's board with one that has an external exposure input. The raw pointer
    // is taken before the move, because after std::move the local unique_ptr is empty.
    tcExternalExposureBoard& externalBoard()
    {
        tcExternalExposureBoard* made = nullptr;
        stdoutOf(
            [&]
            {
                auto external = std::make_unique<tcExternalExposureBoard>("/dev/spidev0.0");
                made = external.get();
                mSensorBoard = std::move(external);
            });
        // The reference stays valid only while mSensorBoard still owns this board.
        return *made;
    }
    std::uint32_t badPixelControl() { return mBoard.fpga().read32(bad_pixel::kCore + bad_pixel::kControl); }

    tcParentHandler mParent;
    std::vector<std::unique_ptr<tcAbstractHandler>> mHandlers;
};

TEST_F(tcHandlerTest, ChainRunsBadPixelExposureModeClockThenParentAndFillsTheCommandMap)
{
    // EXPM, SBPR and GBPRM start out naming mParent, so the test shows the chain overwriting
    // entries. OTHER shows that entries no handler claims are kept.
    tcCommandMap commands{{"EXPM", &mParent}, {"SBPR", &mParent}, {"GBPRM", &mParent}, {"OTHER", &mParent}};
    tcAbstractHandler* head = chain(&commands);
    ASSERT_NE(dynamic_cast<tcBoardBadPixelHandler*>(head), nullptr);
    tcAbstractHandler* exposureMode = head->next();
    ASSERT_NE(dynamic_cast<tcExposureModeHandler*>(exposureMode), nullptr);
    tcAbstractHandler* clock = exposureMode->next();
    ASSERT_NE(dynamic_cast<tcClockHandler*>(clock), nullptr);
    EXPECT_EQ(clock->next(), &mParent);

    // Bad-pixel takes its four names, exposure-mode takes EXPM and clock takes SCLK and GCLK;
    // OTHER still names the parent.
    const tcCommandMap expected{{"EXPM", exposureMode}, {"SBPR", head},  {"GBPR", head},  {"SBPRM", head},
                                {"GBPRM", head},        {"SCLK", clock}, {"GCLK", clock}, {"OTHER", &mParent}};
    EXPECT_EQ(commands, expected);

    // Events go all the way to the framework's handler.
    head->notifyEvent(9);
    EXPECT_EQ(mParent.events, std::vector<int>{9});
}

TEST_F(tcHandlerTest, WithoutACommandMapTheChainIsTheSame)
{
    tcAbstractHandler* head = chain(nullptr);
    // The three handlers are made even with no command map, and the fixture now owns them.
    ASSERT_EQ(mHandlers.size(), 3U);
    EXPECT_NE(dynamic_cast<tcBoardBadPixelHandler*>(head), nullptr);
    EXPECT_NE(dynamic_cast<tcExposureModeHandler*>(head->next()), nullptr);
    EXPECT_NE(dynamic_cast<tcClockHandler*>(head->next()->next()), nullptr);
    // An unknown command passes through all three handlers unchanged and reaches the parent.
    EXPECT_EQ(reply(head, "XYZ", "1 2"), "parent XYZ|1 2");
}

// A handler's constructor that throws (here: its command map cannot grow) frees that handler and lets the exception
// out; the handlers made before it stay alive, because the map names them already.
TEST_F(tcHandlerTest, HandlerConstructorThatThrowsLeavesNoCommandDangling)
{
    // Whatever board() does on its first call happens here, outside every allocation watch below.
    board();
    bool built = false;
    // Fails allocation 1, then 2, and so on, until one run completes. Every allocation inside
    // getCustomHandlers gets to fail once.
    for (std::size_t failing = 1; !built; ++failing)
    {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
        // The bad-pixel names are there already, so only the constructors' own entries need memory.
        tcCommandMap commands{{"SBPR", &mParent}, {"GBPR", &mParent}, {"SBPRM", &mParent}, {"GBPRM", &mParent}};
        {
            // The watch lives only inside these braces, so the checks below allocate normally.
            tcAllocationWatch watch;
            watch.failAllocation(failing);
            try
            {
                // The returned head is not kept: the handlers are found, and later deleted,
                // through the map.
                board().getCustomHandlers(&mParent, &commands);
                built = true;
            }
            catch (const std::bad_alloc&)
            {
            }
        }
        // Every handler the map names is alive and answers its command (a freed one shows under ASan).
        std::set<tcAbstractHandler*> made;
        for (const auto& entry : commands)
        {
            if (entry.second == &mParent)
            {
                continue;
            }
            std::string command = entry.first;
            std::string arguments;
            // A live handler answers its own command; the parent's text here would mean the entry
            // fell through.
            EXPECT_NE(entry.second->execute(command, arguments), "parent " + command + "|") << command;
            made.insert(entry.second);
        }
        // Only a complete run must have made all three handlers; a run that failed partway made
        // fewer.
        if (built)
        {
            EXPECT_EQ(made.size(), 3U);
        }
        // The set holds each handler once, although the bad-pixel handler is named by four
        // commands, so none is deleted twice.
        for (tcAbstractHandler* handler : made)
        {
            delete handler;
        }
    }
}

TEST_F(tcHandlerTest, BadPixelCommandsDriveTheCoreAndRefuseBadArguments)
{
    ASSERT_EQ(initialize(), 0);
    tcAbstractHandler* head = chain(nullptr);
    // The number of map entries that initialize() loaded, kept so the test can check that
    // switching back on restores it.
    const std::uint32_t mapEntries = mBoard.fpga().read32(bad_pixel::kReader + bad_pixel::kMapCount);
    ASSERT_GT(mapEntries, 0U) << "initialize loaded the board's map";

    // GBPR ignores its argument; ACK^1 reports that replacement is on after initialize().
    EXPECT_EQ(reply(head, "GBPR", "7"), "ACK^1") << "the argument of a get is ignored";
    // Switching replacement off clears the control bit and also empties the core's map.
    EXPECT_EQ(reply(head, "SBPR", "0"), "ACK");
    EXPECT_EQ(badPixelControl() & bad_pixel::kReplace, 0U);
    EXPECT_EQ(mBoard.fpga().read32(bad_pixel::kReader + bad_pixel::kMapCount), 0U) << "the empty map";
    EXPECT_EQ(reply(head, "GBPR"), "ACK^0");
    EXPECT_EQ(reply(head, "SBPR", "1"), "ACK");
    EXPECT_EQ(badPixelControl() & bad_pixel::kReplace, bad_pixel::kReplace);
    EXPECT_EQ(mBoard.fpga().read32(bad_pixel::kReader + bad_pixel::kMapCount), mapEntries)
        << "the core's default map again";

    EXPECT_EQ(reply(head, "GBPRM"), "ACK^0");
    EXPECT_EQ(reply(head, "SBPRM", "1"), "ACK");
    EXPECT_EQ(badPixelControl() & bad_pixel::kMapDisplay, bad_pixel::kMapDisplay);
    EXPECT_EQ(reply(head, "GBPRM", "x"), "ACK^1");

    const std::uint32_t control = badPixelControl();
    // Arguments that are not numbers answer NACK^3; a missing or blank argument answers NACK^2.
    EXPECT_EQ(reply(head, "SBPRM", "abc"), "NACK^3");
    EXPECT_EQ(reply(head, "SBPR", "on"), "NACK^3");
    EXPECT_EQ(reply(head, "SBPR"), "NACK^2");
    EXPECT_EQ(reply(head, "SBPRM", "   "), "NACK^2");
    EXPECT_EQ(badPixelControl(), control) << "refused commands change nothing";

    // Names are exact, case included: anything else goes on along the chain.
    EXPECT_EQ(reply(head, "gbpr"), "parent gbpr|");
    EXPECT_EQ(reply(head, "GBPRX", "1"), "parent GBPRX|1");
    // Because GCLK through the chain matches a clock handler asked directly, the bad-pixel and
    // exposure-mode handlers pass it on unchanged.
    tcClockHandler clockAlone(&board(), nullptr, nullptr);
    EXPECT_EQ(reply(head, "GCLK"), reply(&clockAlone, "GCLK"));
}

// Switching replacement on reloads the map that was loaded, whatever its last line; with no map to load, or one
// that fails, the command and the word do not pretend it is on.
TEST_F(tcHandlerTest, ReplacementOnReloadsTheLoadedMapOrFailsWithoutOne)
{
    // A map of one pixel with no final newline, to check that its last line is still loaded.
    writeFile("bad_pixel_map.txt", "10 20");
    ASSERT_EQ(initialize(), 0);
    ASSERT_EQ(mBoard.fpga().read32(bad_pixel::kReader + bad_pixel::kMapCount), 1U) << "one pixel, no final newline";
    tcAbstractHandler* head = chain(nullptr);
    EXPECT_EQ(reply(head, "SBPR", "0"), "ACK");
    EXPECT_EQ(reply(head, "SBPR", "1"), "ACK");
    EXPECT_EQ(badPixelControl() & bad_pixel::kReplace, bad_pixel::kReplace);
    EXPECT_EQ(mBoard.fpga().read32(bad_pixel::kReader + bad_pixel::kMapCount), 1U);
    // A register-file write of 0 to the replacement word turns replacement off, just as the
    // command does.
    head->update(notification(eeRegisterWrite, kReplacementWord, 0));
    EXPECT_EQ(badPixelControl() & bad_pixel::kReplace, 0U);
    head->update(notification(eeRegisterWrite, kReplacementWord, 1));
    EXPECT_EQ(badPixelControl() & bad_pixel::kReplace, bad_pixel::kReplace) << "the word reloads it too";
}

TEST_F(tcHandlerTest, ReplacementOnWithoutALoadedMapIsRefused)
{
    // With the map file removed, initialize() still succeeds and only complains on stderr, which
    // is captured.
    std::remove("bad_pixel_map.txt");
    stderrOf([this] { ASSERT_EQ(initialize(), 0); });
    tcAbstractHandler* head = chain(nullptr);
    // Switching on with nothing loaded is refused with NACK^4, and the control bit stays clear.
    EXPECT_EQ(reply(head, "SBPR", "1"), "NACK^4");
    EXPECT_EQ(badPixelControl() & bad_pixel::kReplace, 0U);
    EXPECT_EQ(reply(head, "SBPR", "0"), "ACK") << "off needs no map";
}

TEST_F(tcHandlerTest, BadPixelWordsSwitchReplacementAndMapDisplay)
{
    ASSERT_EQ(initialize(), 0);
    auto* badPixels = dynamic_cast<tcBoardBadPixelHandler*>(chain(nullptr));
    ASSERT_NE(badPixels, nullptr);

    struct tsWordCase
    {
        tsUpdate update;
        bool handled;
        std::uint32_t control;
    };
    // Reads are never handled, any nonzero value switches on (5 does), and a write to the next
    // word up is not handled. Each case builds on the control state the cases before it left.
    const tsWordCase cases[] = {
        {notification(eeRegisterWrite, kReplacementWord, 0), true, 0},
        {notification(eeRegisterRead, kReplacementWord, 1), false, 0},
        {notification(eeRegisterWrite, kReplacementWord, 5), true, bad_pixel::kReplace},
        {notification(eeRegisterWrite, kMapStateWord, 2), true, bad_pixel::kReplace | bad_pixel::kMapDisplay},
        {notification(eeRegisterWrite, kMapStateWord + 4, 0), false, bad_pixel::kReplace | bad_pixel::kMapDisplay},
        {notification(eeRegisterWrite, kMapStateWord, 0), true, bad_pixel::kReplace},
    };
    for (const tsWordCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.update.kind << " word " << std::hex << c.update.address
                                        << " value " << c.update.value);
        // update reports through the notification's handled field, which the test reads back after
        // the call.
        badPixels->update(c.update);
        EXPECT_EQ(static_cast<bool>(c.update.handled), c.handled);
        EXPECT_EQ(badPixelControl() & (bad_pixel::kReplace | bad_pixel::kMapDisplay), c.control);
    }

    int value = 42;
    // Operation 4 is outside the named ones: the call answers eeSuccess and leaves value at 42.
    EXPECT_EQ(badPixels->execute(static_cast<teBadPixelOp>(4), value), eeSuccess);
    EXPECT_EQ(value, 42) << "an unknown operation does nothing";
}

TEST_F(tcHandlerTest, ExposureModeIsNotSupportedByThisBoard)
{
    tcAbstractHandler* exposureMode = chain(nullptr)->next();
    EXPECT_EQ(reply(exposureMode, "EXPM"), "NACK^7");
    EXPECT_EQ(reply(exposureMode, "EXPM", "0"), "NACK^7");
    // Nothing acted on the word, so it is left unhandled for other observers.
    const tsUpdate update = notification(eeRegisterWrite, kExternalExposureWord, 1);
    exposureMode->update(update);
    EXPECT_FALSE(update.handled);

    bool flag = true;
    // A handler with no board refuses a get with eeNotSupported and leaves flag as it was.
    tcExposureModeHandler boardless(nullptr, nullptr, nullptr);
    EXPECT_EQ(boardless.execute(eeExposureModeGet, flag), eeNotSupported);
    EXPECT_TRUE(flag);
}

TEST_F(tcHandlerTest, ExposureModeDrivesABoardWithExternalExposure)
{
    tcExternalExposureBoard& external = externalBoard();
    tcCommandMap commands;
    auto* exposureMode = dynamic_cast<tcExposureModeHandler*>(chain(&commands)->next());
    ASSERT_NE(exposureMode, nullptr);
    EXPECT_EQ(commands.at("EXPM"), exposureMode);

    // On the command line mode 0 is the flag true; a set answers with its code.
    EXPECT_EQ(reply(exposureMode, "EXPM"), "ACK^1");
    // A set answers NACK with its code appended, here 0, and mode 0 sets the flag to true.
    EXPECT_EQ(reply(exposureMode, "EXPM", "0"), "NACK^0");
    EXPECT_TRUE(external.external);
    EXPECT_EQ(reply(exposureMode, "EXPM"), "ACK^0");
    EXPECT_EQ(reply(exposureMode, "EXPM", "1"), "NACK^0");
    EXPECT_FALSE(external.external);
    // An argument that is no number leaves the mode at its start value 0.
    EXPECT_EQ(reply(exposureMode, "EXPM", "abc"), "NACK^0");
    EXPECT_TRUE(external.external);
    EXPECT_EQ(reply(exposureMode, "EXPX"), "parent EXPX|");

    // In the word, 1 is the flag true.
    struct tsWordCase
    {
        tsUpdate update;
        bool handled;
        bool external;
    };
    // Reads and writes to the next word up are not handled and change nothing. A write of 0 clears
    // the flag and a write of 1 sets it, opposite to the command line's mode numbers.
    const tsWordCase cases[] = {
        {notification(eeRegisterWrite, kExternalExposureWord, 0), true, false},
        {notification(eeRegisterRead, kExternalExposureWord, 1), false, false},
        {notification(eeRegisterWrite, kExternalExposureWord + 4, 1), false, false},
        {notification(eeRegisterWrite, kExternalExposureWord, 1), true, true},
    };
    for (const tsWordCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.update.kind << " word " << std::hex << c.update.address);
        exposureMode->update(c.update);
        EXPECT_EQ(static_cast<bool>(c.update.handled), c.handled);
        EXPECT_EQ(external.external, c.external);
    }

    bool flag = false;
    // Operation 2 is not a named operation: it answers eeSuccess and leaves flag false.
    EXPECT_EQ(exposureMode->execute(static_cast<teExposureModeOp>(2), flag), eeSuccess);
    EXPECT_FALSE(flag);
}

class tcRegisterFileTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        ASSERT_EQ(initialize(), 0);
    }
    // A register-file write as the framework makes it; its output in aOutput when given.
    static bool write(std::uint32_t aAddress, std::uint32_t aValue, std::string* apOutput = nullptr)
    {
        bool handled = false;
        const std::string output = stdoutOf([&] { handled = writeWord(aAddress, aValue); });
        if (apOutput != nullptr)
        {
            *apOutput = output;
        }
        return handled;
    }
    int setROI(const ROI& aRegion)
    {
        int result = -1;
        stdoutOf([&] { result = board().setROI(aRegion); });
        return result;
    }
    std::uint32_t sensorField(std::uint16_t aAddress, std::uint32_t aMask, unsigned aShift)
    {
        // A sensor register never written reads as kUnwritten. Since >> binds tighter than &, this
        // is (value >> aShift) & aMask.
        return sensorRegister(mBoard, aAddress).value_or(kUnwritten) >> aShift & aMask;
    }
    std::uint32_t gainCode() { return sensorField(sensor_map::kGain, sensor_map::kGainMask, sensor_map::kGainShift); }
    std::uint32_t verticalModeCode()
    {
        return sensorField(sensor_map::kFrameControl, sensor_map::kVerticalModeMask, sensor_map::kVerticalModeShift);
    }
    std::uint32_t readoutWindow() { return sensorRegister(mBoard, sensor_map::kReadoutWindow).value_or(kUnwritten); }
    std::size_t spiFrames() { return mBoard.sensor().transfers().size(); }
    // Fills the region words with kUnwritten, so a later check shows whether the board published
    // them again.
    void spoilRegionWords()
    {
        stdoutOf(
            []
            {
                writeWord(kRegionHeightWord, kUnwritten);
                writeWord(kRegionFirstRowWord, kUnwritten);
            });
    }
};

TEST_F(tcRegisterFileTest, EveryNotificationIsLoggedAndOnlyBoardWordsAreHandled)
{
    std::string output;
    // An address the board does not own is logged but not handled.
    constexpr std::uint32_t kNoBoardWord = 0x12345;
    EXPECT_FALSE(write(kNoBoardWord, 1, &output));
    EXPECT_EQ(output, notificationLine(kNoBoardWord));

    // Another kind is logged and does nothing, even for a board word.
    const std::uint32_t gain = gainCode();
    const std::size_t frames = spiFrames();
    bool handled = true;
    output = stdoutOf(
        [&]
        {
            // A read-kind notification sent straight to the register file, bypassing writeWord.
            handled =
                tcRegisterFile::getInstance(nullptr, true)->notifyObservers(notification(eeRegisterRead, kGainWord, 7));
        });
    EXPECT_FALSE(handled);
    EXPECT_EQ(output, notificationLine(kGainWord));
    EXPECT_EQ(gainCode(), gain);
    EXPECT_EQ(spiFrames(), frames);
}

TEST_F(tcRegisterFileTest, GainWordSetsOnlyTheSensorsGains)
{
    ASSERT_EQ(gainCode(), 15U) << "initialize's gain";
    // The list ends on 3, so the refused values below are checked against 3.
    for (const std::uint32_t gain : {3U, 7U, 12U, 13U, 15U, 3U})
    {
        SCOPED_TRACE(gain);
        EXPECT_TRUE(write(kGainWord, gain));
        EXPECT_EQ(gainCode(), gain);
    }
    // 0x80000003 has 3 in its low bits but is still refused, so the whole word is checked and not
    // only its low bits.
    for (const std::uint32_t other : {0U, 1U, 4U, 14U, 16U, 0x80000003U})
    {
        SCOPED_TRACE(other);
        const std::size_t frames = spiFrames();
        // A refused value still reports handled, yet sends no SPI frame.
        EXPECT_TRUE(write(kGainWord, other)) << "handled though refused";
        EXPECT_EQ(spiFrames(), frames);
        EXPECT_EQ(gainCode(), 3U);
    }
}

TEST_F(tcRegisterFileTest, BiasWordsChangeValueAndEnableOfTheFrameControllersWord)
{
    ASSERT_EQ(frameCtrlRegister(kBiasSubtract), kStartBias) << "initialize's bias subtraction";
    struct tsBiasCase
    {
        std::uint32_t word;
        std::uint32_t value;
        std::uint32_t bias;
    };
    // The cases run in order, so each starts from the bias word the previous case left. 0x800 is
    // refused and keeps 0x7FF. A value written while off stays off. Enable 2, being nonzero,
    // switches on. Value 0 leaves only kBiasOn set.
    const tsBiasCase cases[] = {
        {kBiasValueWord, 0x7FF, kBiasOn | 0x7FF}, {kBiasEnableWord, 0, 0x7FF},           {kBiasValueWord, 0x800, 0x7FF},
        {kBiasValueWord, 0x123, 0x123},           {kBiasEnableWord, 2, kBiasOn | 0x123}, {kBiasValueWord, 0, kBiasOn},
    };
    for (const tsBiasCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " = " << c.value);
        EXPECT_TRUE(write(c.word, c.value));
        EXPECT_EQ(frameCtrlRegister(kBiasSubtract), c.bias);
    }
    // Bits the two words do not own stay as they are.
    setFrameCtrlRegister(kBiasSubtract, ~(kBiasOn | kBiasValueMask));
    EXPECT_TRUE(write(kBiasValueWord, 0x555));
    EXPECT_TRUE(write(kBiasEnableWord, 1));
    // The enable write set kBiasOn again and the value write replaced the value bits with 0x555,
    // so every bit outside the value bits reads as the preset left it.
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), ~kBiasValueMask | 0x555U);
}

TEST_F(tcRegisterFileTest, VerticalBinningRescalesTheRegionAndPublishesIt)
{
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 9000)), eeSuccess);
    spoilRegionWords();
    std::string output;
    EXPECT_TRUE(write(kVerticalBinningWord, 2, &output));
    // 100 / 2 = 50 lands on the 4-row grid at 48.
    EXPECT_EQ(board().getROI(), ROI(48, 64, 1024, 4500));
    EXPECT_EQ(registerWord(kRegionHeightWord), 4500U);
    EXPECT_EQ(registerWord(kRegionFirstRowWord), 48U);
    EXPECT_EQ(verticalModeCode(), 1U);
    // Sensor rows 96 to 9095 (4500 image rows of two), offset by the sensor's first row 32.
    EXPECT_EQ(readoutWindow(), 128U + 9127U * 16384U);
    EXPECT_NE(output.find("SetROI region(y=48, x=64, w=1024, h=4500)\n"), std::string::npos);
    EXPECT_EQ(board().getVerticalBin(), 1);

    // From factor 2 to 3 the region is rescaled from sensor rows: 48×2/3 = 32 and 4500×2/3 = 3000.
    EXPECT_TRUE(write(kVerticalBinningWord, 3));
    EXPECT_EQ(board().getROI(), ROI(32, 64, 1024, 3000));
    EXPECT_EQ(verticalModeCode(), 2U);
    EXPECT_EQ(board().getVerticalBin(), 1) << "the framework's binning stays 1";
}

TEST_F(tcRegisterFileTest, RefusedBinningChangesLeaveFactorAndSensorModeAlone)
{
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    const std::uint32_t window = readoutWindow();
    spoilRegionWords();

    // The sensor has no mode 4.
    std::string output;
    // Mode 4 is handled but refused: no SetROI runs and the sensor's mode stays 0.
    EXPECT_TRUE(write(kVerticalBinningWord, 4, &output));
    EXPECT_EQ(output.find("SetROI"), std::string::npos);
    EXPECT_EQ(verticalModeCode(), 0U);

    // setROI refuses while capturing.
    stdoutOf([this] { ASSERT_EQ(board().start(), eeSuccess); });
    EXPECT_TRUE(write(kVerticalBinningWord, 2, &output));
    EXPECT_NE(output.find("SetROI eeCaputreInProgress\n"), std::string::npos);
    EXPECT_EQ(verticalModeCode(), 0U);
    stdoutOf([this] { board().stop(); });

    // A region of four rows halves to none, which setROI refuses.
    ASSERT_EQ(setROI(ROI(0, 64, 1024, 4)), eeSuccess);
    EXPECT_TRUE(write(kVerticalBinningWord, 2, &output));
    EXPECT_NE(output.find("SetROI eeArgumentOutOfRange\n"), std::string::npos);
    EXPECT_EQ(board().getROI(), ROI(0, 64, 1024, 4));
    EXPECT_EQ(verticalModeCode(), 0U);

    // None of the refused changes published the region words again.
    EXPECT_EQ(registerWord(kRegionHeightWord), kUnwritten);
    EXPECT_EQ(registerWord(kRegionFirstRowWord), kUnwritten);
    // The factor is still 1: the same region reads the same sensor rows as before.
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    EXPECT_EQ(readoutWindow(), window);
}

// A mode write that did not reach the sensor stops the change like a refusal, and the shadow copy goes back to the
// mode the board keeps, so later field writes do not carry the lost mode to the sensor.
TEST_F(tcRegisterFileTest, BinningWriteThatFailedLeavesShadowCopySensorAndFactorAgreeing)
{
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    const std::uint32_t window = readoutWindow();
    spoilRegionWords();
    // Every ioctl on the SPI device now fails with EIO, so the mode write never reaches the
    // sensor.
    mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EIO);
    stderrOf([] { EXPECT_TRUE(write(kVerticalBinningWord, 2)); });
    EXPECT_EQ(board().getROI(), ROI(100, 64, 1024, 200));
    EXPECT_EQ(registerWord(kRegionHeightWord), kUnwritten);
    int shadow = -1;
    // peek reads the board's shadow copy of the frame-control register.
    ASSERT_EQ(board().peek(sensor_map::kFrameControl, &shadow), eeSuccess);
    EXPECT_EQ(static_cast<std::uint32_t>(shadow),
              sensorRegister(mBoard, sensor_map::kFrameControl).value_or(kUnwritten))
        << "the shadow copy holds what the sensor received";
    EXPECT_EQ(verticalModeCode(), 0U);
    // A later field write of the same register sends the shadow copy's mode: still factor 1.
    stdoutOf([this] { ASSERT_EQ(board().start(), eeSuccess); });
    EXPECT_EQ(verticalModeCode(), 0U);
    stdoutOf([this] { board().stop(); });
    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    EXPECT_EQ(readoutWindow(), window) << "factor 1 still";
}

TEST_F(tcRegisterFileTest, SensorRefusingTheRescaledWindowKeepsTheRescaledRegionOnly)
{
    // Valid by the board's rules, but past the sensor's last row: stored all the same.
    ASSERT_EQ(setROI(ROI(0, 0, 13280, 9216)), eeArgumentOutOfRange);
    spoilRegionWords();
    EXPECT_TRUE(write(kVerticalBinningWord, 2));
    EXPECT_EQ(board().getROI(), ROI(0, 0, 13280, 4608)) << "rows 0 to 9214 are still too many";
    EXPECT_EQ(verticalModeCode(), 0U);
    EXPECT_EQ(registerWord(kRegionHeightWord), kUnwritten);

    ASSERT_EQ(setROI(ROI(100, 64, 1024, 200)), eeSuccess);
    // Rows 100 to 299 at factor 1, each offset by 32, give 132 for the first row and 331 × 16384
    // for the last.
    EXPECT_EQ(readoutWindow(), 132U + 331U * 16384U) << "factor 1 again";
}

}  // namespace
