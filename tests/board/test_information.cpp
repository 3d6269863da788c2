// Board information and diagnostics: camera info, version string, clock, pixel depth, colour, test patterns, peek/poke.
#include "tests/board/sensor_board_fixture.h"

#include "tests/board/board_map.h"
#include "tests/board/frame_ctrl_map.h"
#include "tests/board/sensor_map.h"
#include "tests/board/sensor_wire.h"
#include "tests/platform/gatecores_map.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>

namespace
{

using namespace RozEdarur;
using namespace board_map;
namespace pixel_shift = gatecores_map::pixel_shift;
namespace bad_pixel = gatecores_map::bad_pixel;
using namespace frame_ctrl_map;

constexpr int kProgress = tcStatusReporter::eeProgress;

using tcInformationTest = tcSensorBoardTest;

// A null result pointer is an argument error, never a write through it.
TEST_F(tcInformationTest, NullResultPointersAreArgumentErrors)
{
    EXPECT_EQ(board().GetCameraInfo(nullptr), eeArgumentOutOfRange);
    EXPECT_EQ(board().getMirroring(true, nullptr), eeArgumentOutOfRange);
    EXPECT_EQ(board().peek(0x3A, nullptr), eeArgumentOutOfRange);
    EXPECT_TRUE(mStatus.reports().empty());
}

TEST_F(tcInformationTest, CameraInfoFillsEveryFieldAndClearsTheRest)
{
    tsCameraInfo info;
    std::memset(&info, 0xFF, sizeof info);
    EXPECT_EQ(board().GetCameraInfo(&info), eeSuccess);

    EXPECT_STREQ(info.modelName, "120MXS");
    EXPECT_STREQ(info.makerName, "Canon");
    EXPECT_EQ(info.sensorRegion, kFullArray);
    EXPECT_EQ(info.colorFilter, 0U);
    EXPECT_EQ(info.effectiveWidth, 13272U);
    EXPECT_EQ(info.effectiveHeight, 9176U);
    // The names' tails and the gaps between fields are zero too: byte for byte a cleared record with these fields.
    tsCameraInfo expected;
    std::memset(&expected, 0, sizeof expected);
    std::strcpy(expected.modelName, "120MXS");
    std::strcpy(expected.makerName, "Canon");
    expected.sensorRegion = kFullArray;
    expected.effectiveWidth = 13272;
    expected.effectiveHeight = 9176;
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the padding bytes are what this comparison checks.
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
}

// aText against a shape: A an upper-case letter, a a lower-case one, 9 a digit, # a digit or blank, else itself.
bool hasShape(const std::string& aText, const std::string& aShape)
{
    if (aText.size() != aShape.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < aShape.size(); ++index)
    {
        const auto c = static_cast<unsigned char>(aText[index]);
        const bool fits = aShape[index] == 'A'   ? std::isupper(c) != 0
                          : aShape[index] == 'a' ? std::islower(c) != 0
                          : aShape[index] == '9' ? std::isdigit(c) != 0
                          : aShape[index] == '#' ? std::isdigit(c) != 0 || c == ' '
                                                 : aText[index] == aShape[index];
        if (!fits)
        {
            return false;
        }
    }
    return true;
}

class tcVersionTest : public tcSensorBoardTest
{
protected:
    // The version string after the eight file entries: the plug-in's build stamp, then the FPGA's identification.
    void expectTail(const std::string& aVersion, std::size_t aEntries)
    {
        // "SW:Mmm dd yyyy hh:mm:ss" in quotes and a blank; the day of the month may start with a blank.
        const std::string stampShape = "\"SW:Aaa #9 9999 99:99:99\" ";
        ASSERT_GE(aVersion.size(), aEntries + stampShape.size());
        EXPECT_TRUE(hasShape(aVersion.substr(aEntries, stampShape.size()), stampShape)) << aVersion;
        std::ostringstream sysId;
        sysId << std::hex << mBoard.fpga().read32(kSysId) << '.' << mBoard.fpga().read32(kSysIdDate);
        EXPECT_EQ(aVersion.substr(aEntries + stampShape.size()), "SYSID:" + sysId.str());
    }
};

TEST_F(tcVersionTest, FirstLineOfEachFileInOrderOrQuestionMarks)
{
    // Only the first line is read: what follows it may be of any length.
    writeFile("version/cam_part.txt", "HRC-120-M\nsecond line\n" + std::string(5000, 'x'));
    writeFile("version/serial.txt", "");
    writeFile("version/sensor_part.txt", "120MXS-M");
    std::filesystem::remove("version/sensor_serial.txt");
    std::filesystem::remove("version/sensor_board_rev.txt");
    std::filesystem::create_directory("version/sensor_board_rev.txt");
    writeFile("version/soc_io_board_rev.txt", "\nB\n");
    writeFile("version/io_board_rev.txt", "C\n");
    writeFile("version/kernel_version.txt", "6.1.55 #1 SMP\n");

    const std::string entries = "\"HRC-120-M\" \"\" \"120MXS-M\" \"???\" \"???\" \"\" \"C\" \"6.1.55 #1 SMP\" ";
    const std::string version = board().getVersion();
    EXPECT_EQ(version.substr(0, entries.size()), entries);
    expectTail(version, entries.size());
}

TEST_F(tcVersionTest, WithoutTheVersionDirectoryEveryEntryIsUnknown)
{
    std::filesystem::remove_all("version");
    std::string entries;
    for (int file = 0; file < 8; ++file)
    {
        entries += "\"???\" ";
    }
    const std::string version = board().getVersion();
    EXPECT_EQ(version.substr(0, entries.size()), entries);
    expectTail(version, entries.size());
}

TEST_F(tcInformationTest, ConstantAnswersTemperatureClockAndPipelineReset)
{
    for (const int sensor : {0, 5, -1})
    {
        EXPECT_EQ(board().getTemperature(sensor), "-275");
    }
    int clock = -1;
    EXPECT_EQ(board().getClockSetting(clock), eeSuccess);
    EXPECT_EQ(clock, 45);

    mBoard.fpga().write32(pixel_shift::kBase + pixel_shift::kControl, 0);
    mBoard.fpga().write32(bad_pixel::kCore + bad_pixel::kControl, 0);
    EXPECT_TRUE(board().resetFpga());
    EXPECT_EQ(mBoard.fpga().read32(pixel_shift::kBase + pixel_shift::kControl) & pixel_shift::kReset,
              pixel_shift::kReset);
    EXPECT_EQ(mBoard.fpga().read32(bad_pixel::kCore + bad_pixel::kControl) & bad_pixel::kReset, bad_pixel::kReset);
}

TEST_F(tcInformationTest, PixelDepthProgramsPixelShiftAndStreamOrIsRefused)
{
    struct tsDepthCase
    {
        int mode;
        int result;
        std::uint32_t shift;
        int bytesPerPixel;
    };
    // Refused modes change nothing: they come after mode 3 so that its settings must stay.
    const tsDepthCase cases[] = {
        {2, eeSuccess, pixel_shift::kShiftRight | 3, 1},
        {0, eeSuccess, 1, 2},
        {3, eeSuccess, pixel_shift::kShiftRight | 3, 3},
        {1, eeModeNotAccepted, pixel_shift::kShiftRight | 3, 3},
        {4, eeModeNotAccepted, pixel_shift::kShiftRight | 3, 3},
    };
    for (const tsDepthCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        mStatus.clear();
        EXPECT_EQ(board().setBPP(static_cast<teBPPMode>(c.mode)), c.result);
        EXPECT_EQ(mBoard.fpga().read32(pixel_shift::kBase + pixel_shift::kShift), c.shift);
        EXPECT_EQ(board().getStreamer()->getBytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(reportsAt(kProgress), std::vector<std::string>{"setBPP: " + std::to_string(c.mode)});
    }
}

TEST_F(tcInformationTest, ColourIsReportedAndPassedToTheBadPixelCore)
{
    for (const bool colour : {true, false})
    {
        SCOPED_TRACE(colour);
        mStatus.clear();
        EXPECT_EQ(board().setColor(colour), eeSuccess);
        EXPECT_EQ(reportsAt(kProgress), std::vector<std::string>{colour ? "setColor: 1" : "setColor: 0"});
        EXPECT_EQ(mBoard.fpga().read32(bad_pixel::kCore + bad_pixel::kControl) & bad_pixel::kColor,
                  colour ? bad_pixel::kColor : 0U);
    }
}

class tcTestPatternTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        ASSERT_EQ(initialize(), 0);
        ASSERT_EQ(frameCtrlRegister(kBiasSubtract), kStartBias);
    }
    int setTestPattern(int aPattern)
    {
        int result = -1;
        stdoutOf([&] { result = board().setTestPattern(static_cast<teTestPattern>(aPattern)); });
        return result;
    }
    // The sensor's test-pattern registers as they went over the wire.
    std::vector<std::uint32_t> patternRegisters()
    {
        std::vector<std::uint32_t> values;
        for (const std::uint16_t address : sensor_map::kTestPatternRegisters)
        {
            values.push_back(sensorRegister(mBoard, address).value_or(kUnwritten));
        }
        return values;
    }
};

const std::vector<std::uint32_t> kPatternOn = {0x015011, 0x000001, 0x3FF3FF, 0x3FF3FF, 0x03C028, 0x032028};
const std::vector<std::uint32_t> kPatternOff = {0x0A40A0, 0x000000, 0x18315F, 0x07F012, 0x182160, 0x07E013};

TEST_F(tcTestPatternTest, BoardPatternsSelectSensorPatternsAndOthersAreRefused)
{
    for (const int pattern : {16, 17, 1})
    {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(setTestPattern(pattern), eeSuccess);
        EXPECT_EQ(patternRegisters(), kPatternOn);
        EXPECT_EQ(board().getTestPattern(), pattern);
        EXPECT_EQ(frameCtrlRegister(kBiasSubtract), 0U) << "no bias subtraction while a pattern shows";
    }
    for (const int other : {2, 3, 4, 15, 18, -1})
    {
        SCOPED_TRACE(other);
        const std::size_t frames = mBoard.sensor().transfers().size();
        EXPECT_EQ(setTestPattern(other), eeArgumentOutOfRange);
        EXPECT_EQ(mBoard.sensor().transfers().size(), frames);
        EXPECT_EQ(board().getTestPattern(), eeTestPatternRamp);
    }
    EXPECT_EQ(setTestPattern(0), eeSuccess);
    EXPECT_EQ(patternRegisters(), kPatternOff);
    EXPECT_EQ(board().getTestPattern(), eeTestPatternOff);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), kStartBias);
}

TEST_F(tcTestPatternTest, PatternOffRestoresTheLastBiasWordThatWasOn)
{
    EXPECT_EQ(setTestPattern(1), eeSuccess);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), 0U);
    EXPECT_EQ(setTestPattern(0), eeSuccess);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), kStartBias);

    // With no pattern on, turning patterns off leaves the bias word alone.
    setFrameCtrlRegister(kBiasSubtract, 0);
    EXPECT_EQ(setTestPattern(0), eeSuccess);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), 0U);

    // The word in force when a pattern starts is the one restored, across a change of pattern.
    setFrameCtrlRegister(kBiasSubtract, 0x80000055);
    EXPECT_EQ(setTestPattern(17), eeSuccess);
    EXPECT_EQ(setTestPattern(16), eeSuccess);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), 0U);
    EXPECT_EQ(setTestPattern(0), eeSuccess);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), 0x80000055U);
}

// Bias subtraction turned off through the register file (value and enable 0) is what a pattern's end restores: a
// pattern must not turn an older bias on again.
TEST_F(tcTestPatternTest, BiasTurnedOffBeforeAPatternStaysOffAfterIt)
{
    stdoutOf(
        []
        {
            EXPECT_TRUE(writeWord(kBiasValueWord, 0));
            EXPECT_TRUE(writeWord(kBiasEnableWord, 0));
        });
    ASSERT_EQ(frameCtrlRegister(kBiasSubtract), 0U);
    EXPECT_EQ(setTestPattern(1), eeSuccess);
    EXPECT_EQ(setTestPattern(0), eeSuccess);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), 0U);
    // Turned on again during the next pattern, it applies when that pattern ends.
    EXPECT_EQ(setTestPattern(17), eeSuccess);
    stdoutOf([] { EXPECT_TRUE(writeWord(kBiasEnableWord, 1)); });
    EXPECT_EQ(setTestPattern(0), eeSuccess);
    EXPECT_EQ(frameCtrlRegister(kBiasSubtract), kBiasOn);
}

// Bias-subtract words written while a pattern shows change the word that the pattern's end restores; the pattern
// keeps bias subtraction off meanwhile.
TEST_F(tcTestPatternTest, BiasWordsWrittenDuringAPatternApplyWhenItEnds)
{
    struct tsBiasCase
    {
        std::uint32_t word;
        std::uint32_t value;
        std::uint32_t restored;
    };
    const tsBiasCase cases[] = {
        {kBiasValueWord, 0x123, kBiasOn | 0x123},
        {kBiasEnableWord, 0, kStartBias & ~kBiasOn},
        {kBiasEnableWord, 1, kStartBias},
    };
    for (const tsBiasCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " " << c.value);
        setFrameCtrlRegister(kBiasSubtract, kStartBias);
        ASSERT_EQ(setTestPattern(1), eeSuccess);
        stdoutOf([&] { EXPECT_TRUE(writeWord(c.word, c.value)); });
        EXPECT_EQ(frameCtrlRegister(kBiasSubtract), 0U) << "still off while the pattern shows";
        ASSERT_EQ(setTestPattern(0), eeSuccess);
        EXPECT_EQ(frameCtrlRegister(kBiasSubtract), c.restored);
    }
}

class tcPeekPokeTest : public tcSensorBoardTest
{
protected:
    void SetUp() override
    {
        tcSensorBoardTest::SetUp();
        ASSERT_EQ(initialize(), 0);
        mStatus.clear();
    }
    // The level-6 reports of one call, which must make no other report.
    std::vector<std::string> reportsOf(const std::function<void()>& aCall)
    {
        mStatus.clear();
        aCall();
        EXPECT_EQ(reportsAt(kProgress).size(), mStatus.reports().size());
        return reportsAt(kProgress);
    }
};

TEST_F(tcPeekPokeTest, PokeWritesTheSensorAndPeekReadsTheShadowCopy)
{
    EXPECT_EQ(reportsOf([this] { EXPECT_EQ(board().poke(0x123, 0x45), eeSuccess); }),
              std::vector<std::string>{"Poke: Register 0x123: Value: 0x0045"});
    EXPECT_EQ(sensorRegister(mBoard, 0x123), 0x45U);

    const std::size_t frames = mBoard.sensor().transfers().size();
    int value = 0;
    EXPECT_EQ(reportsOf([&] { EXPECT_EQ(board().peek(0x123, &value), eeSuccess); }),
              std::vector<std::string>{"Peek: Register 0x123: Value: 0x0045"});
    EXPECT_EQ(value, 0x45);
    EXPECT_EQ(mBoard.sensor().transfers().size(), frames) << "peek reads no register over SPI";

    // A negative number passes the size check and names the register of its low 16 bits.
    const int negative = -0x10000 + 0x42;
    EXPECT_EQ(reportsOf([&] { EXPECT_EQ(board().poke(negative, 9), eeSuccess); }),
              std::vector<std::string>{"Poke: Register 0xFFFF0042: Value: 0x0009"});
    EXPECT_EQ(sensorRegister(mBoard, 0x42), 9U);
    value = 0;
    EXPECT_EQ(board().peek(0x42, &value), eeSuccess);
    EXPECT_EQ(value, 9);
    value = 0;
    EXPECT_EQ(board().peek(negative, &value), eeSuccess);
    EXPECT_EQ(value, 9);
}

TEST_F(tcPeekPokeTest, UnknownAndTooLargeRegistersAreRefusedWithTheirReports)
{
    int value = 0x63;
    EXPECT_EQ(reportsOf([&] { EXPECT_EQ(board().peek(0x7FF, &value), eeArgumentOutOfRange); }),
              (std::vector<std::string>{"Peek: Register 0x7FF not found", "Peek: Register 0x7FF: Value: 0x0063"}));
    EXPECT_EQ(value, 0x63) << "the caller's value stays";

    value = 77;
    EXPECT_EQ(reportsOf([&] { EXPECT_EQ(board().peek(0x10000, &value), eeArgumentOutOfRange); }),
              std::vector<std::string>{"Peek: Register 0x10000 too large"});
    EXPECT_EQ(value, 77);

    const std::size_t frames = mBoard.sensor().transfers().size();
    EXPECT_EQ(reportsOf([this] { EXPECT_EQ(board().poke(0x10000, 1), eeArgumentOutOfRange); }),
              (std::vector<std::string>{"Poke: Register 0x10000: Value: 0x0001", "Poke: Register 0x10000 too large"}));
    EXPECT_EQ(mBoard.sensor().transfers().size(), frames);
}

// A register write that does not reach the sensor is no success: the setters answer 4 and report the register at
// error level. The shadow copy keeps the value meant for the sensor.
TEST_F(tcPeekPokeTest, WritesTheSensorDidNotGetAreFailuresNamingTheRegister)
{
    struct tsFailureCase
    {
        const char* operation;
        std::function<int(tc120MXSSensorBoard&)> call;
        const char* report;
    };
    const tsFailureCase cases[] = {
        {"poke", [](tc120MXSSensorBoard& aBoard) { return aBoard.poke(0x123, 0x45); },
         "Sensor register 0x123 not written"},
        {"setExposure", [](tc120MXSSensorBoard& aBoard) { return aBoard.setExposure(50000); },
         "Sensor register 0x003 not written"},
        {"setROI", [](tc120MXSSensorBoard& aBoard) { return aBoard.setROI(ROI(0, 0, 1024, 400)); },
         "Sensor register 0x004 not written"},
        {"setTestPattern", [](tc120MXSSensorBoard& aBoard) { return aBoard.setTestPattern(eeTestPatternRamp); },
         "Sensor register 0x03A not written"},
    };
    for (const tsFailureCase& c : cases)
    {
        SCOPED_TRACE(c.operation);
        mStatus.clear();
        mBoard.failCall(emu::teCall::eeIoctl, "/dev/spidev0.0", EIO);
        int result = 0;
        stderrOf([&] { stdoutOf([&] { result = c.call(board()); }); });
        EXPECT_EQ(result, eeModeNotAccepted);
        EXPECT_EQ(reportsAt(tcStatusReporter::eeError), std::vector<std::string>{c.report});
    }
    int value = 0;
    EXPECT_EQ(board().peek(0x123, &value), eeSuccess);
    EXPECT_EQ(value, 0x45) << "the shadow copy holds what was meant";
}

}  // namespace
