// A board whose FPGA cores are not mapped: initialize() answers the missing cores, and every operation that needs
// a core answers its failure and touches no window, while what needs none keeps working.
#include "tests/board/sensor_board_fixture.h"

#include "board/bad_pixel_handler.h"
#include "tests/board/board_map.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace RozEdarur;
using namespace board_map;

using tcUnmappedCoresTest = tcSensorBoardTest;

// What the cases below answer: a register-file word handled or not, and the FPGA clock that getClockSetting
// adds to its result.
constexpr int kHandled = 1;
constexpr int kNotHandled = 0;
constexpr int kFpgaClockMhz = 45;

// A /dev/mem that cannot be opened: no window is mapped and none is unmapped.
class tcNoDevMemBoard : public emu::tcEmulatedBoard
{
public:
    int open(const char* apPath, int aFlags) override
    {
        if (std::string(apPath) == "/dev/mem")
        {
            errno = EACCES;
            return -1;
        }
        return emu::tcEmulatedBoard::open(apPath, aFlags);
    }
    int munmap(void* apAddress, std::size_t aLength) override
    {
        ++mUnmaps;
        return emu::tcEmulatedBoard::munmap(apAddress, aLength);
    }
    int mUnmaps = 0;
};

TEST_F(tcUnmappedCoresTest, DevMemUnavailableReportsTheCoresAndUnmapsNothing)
{
    tcNoDevMemBoard noDevMem;
    {
        const platform::tcInstalledSystem installed(noDevMem);
        stderrOf([this] { board(); });
        const int result = initialize();
        EXPECT_EQ(result, kEveryCoreMissing) << "every core lives in /dev/mem";
        EXPECT_EQ(reportsAt(tcStatusReporter::eeError), std::vector<std::string>{"FPGA Initialization error!"});
        mSensorBoard.reset();
    }
    EXPECT_EQ(noDevMem.mUnmaps, 0);
    EXPECT_TRUE(noDevMem.fpga().mapCalls().empty());
}

// Every word of the FPGA windows a board has mapped, to show that an operation wrote none of them.
std::vector<std::uint32_t> mappedWords(emu::tcFpgaSpace& aFpga)
{
    std::vector<std::uint32_t> words;
    for (const emu::tcFpgaSpace::tsMapping& mapping : aFpga.mappings())
    {
        for (std::uint64_t offset = 0; offset < mapping.length; offset += 4)
        {
            words.push_back(aFpga.read32(mapping.offset + offset));
        }
    }
    return words;
}

// A register-file write as it may come, from another thread than the framework's calls: whether it was handled.
int writeWordOnAnotherThread(std::uint32_t aAddress, std::uint32_t aValue)
{
    bool handled = false;
    std::thread writer([&] { handled = tcRegisterFile::getInstance(nullptr, true)->update_word(aAddress, aValue); });
    writer.join();
    return handled ? kHandled : kNotHandled;
}

// A board operation: its result, and whether it needs the FPGA cores (then, without them, it reports so once).
struct tsUnmappedCase
{
    const char* name;
    std::function<int(tc120MXSSensorBoard&, tcBadPixelHandler<tcBadPixelReplacement>&)> operation;
    int result;
    bool needsCores;
};

int badPixelOperation(tcBadPixelHandler<tcBadPixelReplacement>& aHandler, teBadPixelOp aOp, int aValue)
{
    return aHandler.execute(aOp, aValue);
}

const tsUnmappedCase kUnmappedCases[] = {
    {"setROI", [](auto& aB, auto&) { return aB.setROI(ROI(0, 0, 1024, 400)); }, eeModeNotAccepted, true},
    {"setROI invalid", [](auto& aB, auto&) { return aB.setROI(ROI(1, 0, 1024, 400)); }, eeArgumentOutOfRange, false},
    {"programMultipleROI", [](auto& aB, auto&) { return aB.programMultipleROI(); }, eeModeNotAccepted, true},
    {"setTestPattern 1", [](auto& aB, auto&) { return aB.setTestPattern(eeTestPatternRamp); }, eeModeNotAccepted, true},
    {"setTestPattern 0", [](auto& aB, auto&) { return aB.setTestPattern(eeTestPatternOff); }, eeModeNotAccepted, true},
    {"start", [](auto& aB, auto&) { return aB.start(); }, eeCaptureNotStarted, true},
    {"stop", [](auto& aB, auto&) { return aB.stop(); }, eeCaptureNotStarted, true},
    {"resetFpga", [](auto& aB, auto&) { return aB.resetFpga() ? 1 : 0; }, 0, true},
    {"setBPP", [](auto& aB, auto&) { return aB.setBPP(eeBPP8); }, eeModeNotAccepted, true},
    {"setColor", [](auto& aB, auto&) { return aB.setColor(true); }, eeModeNotAccepted, true},
    {"setFrameInterval", [](auto& aB, auto&) { return aB.setFrameInterval(200000); }, eeModeNotAccepted, true},
    {"setExposure", [](auto& aB, auto&) { return aB.setExposure(150000); }, eeModeNotAccepted, true},
    // Register-file words answer whether they were handled.
    {"binning word", [](auto&, auto&) { return writeWordOnAnotherThread(kVerticalBinningWord, 2); }, kHandled, true},
    {"bias value word", [](auto&, auto&) { return writeWordOnAnotherThread(kBiasValueWord, 5); }, kHandled, true},
    {"bias enable word", [](auto&, auto&) { return writeWordOnAnotherThread(kBiasEnableWord, 0); }, kHandled, true},
    {"SBPR 1", [](auto&, auto& aH) { return badPixelOperation(aH, eeSetOnState, 1); }, eeModeNotAccepted, true},
    {"GBPR", [](auto&, auto& aH) { return badPixelOperation(aH, eeGetOnState, 0); }, eeModeNotAccepted, true},
    {"SBPRM 1", [](auto&, auto& aH) { return badPixelOperation(aH, eeSetMapState, 1); }, eeModeNotAccepted, true},
    {"GBPRM", [](auto&, auto& aH) { return badPixelOperation(aH, eeGetMapState, 0); }, eeModeNotAccepted, true},
    // What needs no core keeps working.
    {"gain word", [](auto&, auto&) { return writeWordOnAnotherThread(kGainWord, 7); }, kHandled, false},
    {"poke", [](auto& aB, auto&) { return aB.poke(0x123, 0x45); }, eeSuccess, false},
    {"setTrigger", [](auto& aB, auto&) { return aB.setTrigger(eeExternalTrigger); }, eeSuccess, false},
    {"getClockSetting",
     [](auto& aB, auto&)
     {
         int mhz = 0;
         return aB.getClockSetting(mhz) + mhz;
     },
     kFpgaClockMhz, false},
    {"GetCameraInfo",
     [](auto& aB, auto&)
     {
         tsCameraInfo info;
         return aB.GetCameraInfo(&info);
     },
     eeSuccess, false},
};

// A board whose cores are not mapped: /dev/mem cannot be opened at all, or (the same for the board) the windows of
// the system id and the frame controller did not map while the other cores' did. Each operation that needs a core
// answers its failure result, reports it once and touches no window; the board's settings stay as they were.
TEST_F(tcUnmappedCoresTest, OperationsOnABoardWithoutMappedCoresAnswerTheirFailureAndTouchNoWindow)
{
    // The operations that need no core still write the sensor's registers, and initialize() stopped before it
    // powered the sensor up: those frames reach a sensor in reset, which the real part ignores.
    provokesViolations();
    tcNoDevMemBoard noDevMem;
    for (const bool devMemMissing : {true, false})
    {
        SCOPED_TRACE(devMemMissing ? "no /dev/mem" : "system id and frame controller not mapped");
        emu::tcEmulatedBoard& host = devMemMissing ? static_cast<emu::tcEmulatedBoard&>(noDevMem) : mBoard;
        const platform::tcInstalledSystem installed(host);
        if (!devMemMissing)
        {
            mBoard.failCall(emu::teCall::eeMmap, "/dev/mem", ENODEV);
            mBoard.failCall(emu::teCall::eeMmap, "/dev/mem", ENODEV);
        }
        stderrOf([this] { board(); });
        tc120MXSSensorBoard& b = board();
        EXPECT_EQ(b.getVersion().substr(b.getVersion().rfind(' ') + 1), "SYSID:unmapped") << "before initialize";
        EXPECT_EQ(initialize(), devMemMissing ? kEveryCoreMissing : kSysIdMissing | kFrameCtrlMissing);
        std::unique_ptr<tcAbstractHandler> handler(b.getCustomHandlers(nullptr, nullptr));
        auto& badPixels = dynamic_cast<tcBadPixelHandler<tcBadPixelReplacement>&>(*handler);
        const std::vector<std::uint32_t> before = mappedWords(host.fpga());
        EXPECT_EQ(before.empty(), devMemMissing) << "the other cores' windows are mapped";

        for (const tsUnmappedCase& c : kUnmappedCases)
        {
            SCOPED_TRACE(c.name);
            mStatus.clear();
            int result = -1;
            stdoutOf([&] { result = c.operation(b, badPixels); });
            EXPECT_EQ(result, c.result);
            const std::vector<std::string> expectedErrors =
                c.needsCores ? std::vector<std::string>{"FPGA cores not mapped"} : std::vector<std::string>{};
            EXPECT_EQ(reportsAt(tcStatusReporter::eeError), expectedErrors);
            EXPECT_EQ(mappedWords(host.fpga()), before) << "no core register written";
            EXPECT_EQ(b.getROI(), kFullArray);
            EXPECT_EQ(b.getTestPattern(), eeTestPatternOff);
            EXPECT_FALSE(b.isCapturing());
            EXPECT_EQ(b.getFrameInterval(), 0);
        }
        EXPECT_EQ(b.getVersion().substr(b.getVersion().rfind(' ') + 1), "SYSID:unmapped");
        EXPECT_TRUE(reportsAt(tcStatusReporter::eeError).empty()) << "the version is information, no failure";
        // The handler chain goes before the board, as the framework deletes them.
        deleteHandlerChain(handler.release());
        mSensorBoard.reset();
    }
    EXPECT_TRUE(noDevMem.fpga().mapCalls().empty());
}

}  // namespace
