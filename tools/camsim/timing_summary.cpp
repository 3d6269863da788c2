// camsim::timingSummary: the timing words from the board's operations, the fields from its sensor registers (peek).
#include "camsim/timing_summary.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace camsim
{

namespace
{

// The sensor's registers as the board's peek gives them: register, first bit and width of each field.
struct tsField
{
    int address;
    unsigned shift;
    unsigned width;
};
constexpr tsField kHorizontalPeriodLess1{0x000, 10, 13};  // master-clock cycles per line, minus 1
constexpr tsField kExposureStartLine{0x003, 0, 15};
constexpr tsField kFrameState{0x003, 18, 3};
constexpr tsField kFirstRow{0x004, 0, 14};
constexpr tsField kLastRow{0x004, 14, 14};

long long field(tcBoardSession& aSession, const tsField& aField)
{
    int value = 0;
    if (aSession.board().peek(aField.address, &value) != 0)
    {
        throw std::runtime_error("the sensor's register " + std::to_string(aField.address) + " is not known");
    }
    return static_cast<long long>((static_cast<std::uint32_t>(value) >> aField.shift) & ((1U << aField.width) - 1U));
}

}  // namespace

tsResult timingSummary(tcBoardSession& aSession, std::istream& /*arguments*/)
{
    RozEdarur::tcSensorBoard& board = aSession.board();
    int clockMHz = 0;
    if (board.getClockSetting(clockMHz) != 0 || clockMHz <= 0)
    {
        throw std::runtime_error("the board gives no master clock");
    }
    const long long cyclesPerLine = field(aSession, kHorizontalPeriodLess1) + 1;
    return resultOf({std::string("interval"), static_cast<long long>(board.getFrameInterval()), std::string("exposure"),
                     static_cast<long long>(board.getExposure()), std::string("readout"),
                     static_cast<long long>(board.getMinFrameIntervalMicroS()), std::string("line"),
                     static_cast<float>(cyclesPerLine) / static_cast<float>(clockMHz), std::string("startline"),
                     field(aSession, kExposureStartLine), std::string("framestate"), field(aSession, kFrameState),
                     std::string("rows"), field(aSession, kFirstRow), field(aSession, kLastRow)});
}

}  // namespace camsim
