// emu::decodeReadout: the sensor's register fields, its vertical modes and gains, and its exposure arithmetic.
#include "emulator/sensor_readout.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace emu
{
namespace
{
// The sensor's own register map.
constexpr std::uint16_t kLineLength = 0x000;  // bits 22..10: cycles per line minus 1
constexpr unsigned kLineLengthShift = 10;
constexpr std::uint32_t kLineLengthMask = 0x1FFF;
// Only bits 27 down to 0 are checked, because a register frame carries a 28-bit value and nothing
// above bit 27 can arrive.
constexpr std::uint32_t kLineLengthReserved = 0x0F8003FF;  // bits 27..23 and 9..0
constexpr std::uint16_t kFrameControl = 0x003;
constexpr std::uint32_t kStartLineMask = 0x7FFF;  // bits 14..0
constexpr unsigned kModeShift = 15;               // bits 17..15
constexpr std::uint32_t kModeMask = 0x7;
constexpr unsigned kFrameStateShift = 18;  // bits 20..18
constexpr std::uint32_t kFrameStateMask = 0x7;
constexpr std::uint32_t kFrameControlReserved = 0x0FC00000;  // bits 27..22
constexpr std::uint16_t kReadoutWindow = 0x004;              // bits 13..0 first row, 27..14 last row
constexpr unsigned kLastRowShift = 14;
constexpr std::uint32_t kRowMask = 0x3FFF;
constexpr std::uint16_t kPatternEnable = 0x047;  // bit 0
constexpr std::uint16_t kGain = 0x07A;           // bits 8..5
constexpr unsigned kGainShift = 5;
constexpr std::uint32_t kGainMask = 0xF;
// Every bit of the 28-bit value except the gain field: ~(0xF << 5) masked to 28 bits gives
// 0x0FFFFE1F.
constexpr std::uint32_t kGainReserved = ~(kGainMask << kGainShift) & 0x0FFFFFFF;
// The sensor's registers: 0x000 to 0x17F.
constexpr std::uint16_t kLastRegister = 0x17F;
// A double, so that decodeReadout can convert it to float for the sensor's float line time.
constexpr double kClockCyclesPerUs = 45.0;

// Vertical mode codes 0 to 5: sensor rows per image row.
constexpr std::array<std::uint32_t, 6> kRowsPerMode{1, 2, 3, 5, 7, 15};
// The gain codes and their factors; 0, the register's reset value before the board sets a gain, is unity.
constexpr std::array<std::pair<std::uint32_t, double>, 6> kGains{
    {{0, 1.0}, {3, 1.0}, {7, 2.0}, {12, 4.0}, {13, 6.0}, {15, 8.0}}};

// A register never written reads as 0 here, so an empty map gives lineCycles 1, an empty window,
// mode 0 and gain code 0.
std::uint32_t field(const std::map<std::uint16_t, std::uint32_t>& aRegisters, std::uint16_t aAddress, unsigned aShift,
                    std::uint32_t aMask)
{
    const auto found = aRegisters.find(aAddress);
    return found == aRegisters.end() ? 0 : (found->second >> aShift) & aMask;
}
}  // namespace

// A linear search of kGains, where code 0 maps to 1.0. Any code missing from the table gives 0.0,
// and registerRefusal uses that result as its test for an unknown gain code.
double gainFactor(std::uint32_t aCode)
{
    for (const auto& gain : kGains)
    {
        if (gain.first == aCode)
        {
            return gain.second;
        }
    }
    return 0.0;
}

std::uint32_t tsSensorReadout::imageRows() const
{
    // Integer division drops a trailing partial group. For example, rows 32..41 are 10 rows: mode
    // 3 (5 rows) gives 2, while mode 2 (3 rows) gives 3 and leaves the last row out. A window
    // whose last row is before its first gives 0.
    return lastRow >= firstRow ? (lastRow - firstRow + 1) / rowsCombined : 0;
}

std::uint32_t tsSensorReadout::firstImageRow() const
{
    // A window that starts above sensor row 32 is clamped to image row 0. For example, firstRow 62
    // in mode 1 (2 rows) gives (62 - 32) / 2 = 15.
    const auto first = static_cast<std::uint32_t>(tsSensorArray::kFirstImageRow);
    return firstRow >= first ? (firstRow - first) / rowsCombined : 0;
}

tsSensorReadout decodeReadout(const std::map<std::uint16_t, std::uint32_t>& aRegisters, std::int64_t aIntervalUs)
{
    tsSensorReadout readout;
    // The register holds cycles minus one, so the +1 restores the count and keeps it at least 1.
    readout.lineCycles = field(aRegisters, kLineLength, kLineLengthShift, kLineLengthMask) + 1;
    readout.firstRow = field(aRegisters, kReadoutWindow, 0, kRowMask);
    readout.lastRow = field(aRegisters, kReadoutWindow, kLastRowShift, kRowMask);
    readout.modeCode = field(aRegisters, kFrameControl, kModeShift, kModeMask);
    // Codes 6 and 7 have no table entry and fall back to unbinned rows. registerRefusal refuses
    // them on write.
    readout.rowsCombined = readout.modeCode < kRowsPerMode.size() ? kRowsPerMode[readout.modeCode] : 1;
    readout.frameState = field(aRegisters, kFrameControl, kFrameStateShift, kFrameStateMask);
    readout.startLine = field(aRegisters, kFrameControl, 0, kStartLineMask);
    readout.gainCode = field(aRegisters, kGain, kGainShift, kGainMask);
    readout.gainFactor = gainFactor(readout.gainCode);
    readout.pattern = field(aRegisters, kPatternEnable, 0, 1) != 0;
    // In frame state 4 the pixels start integrating startLine lines into the interval, in the sensor's own float
    // arithmetic (line time = cycles / 45 MHz); in the other states they integrate the whole interval.
    std::int64_t exposure = aIntervalUs;
    // For example, a field of 899 gives 900 cycles, so lineUs = 20. With startLine 100 the delay
    // is 2000 us, and a 33333 us interval leaves 31333 us. The result truncates toward zero and is
    // 0 when the delay reaches the interval.
    if (readout.frameState == 4)
    {
        // Float rather than double, so that rounding follows the sensor's own arithmetic.
        const float lineUs = static_cast<float>(readout.lineCycles) / static_cast<float>(kClockCyclesPerUs);
        const float delayUs = static_cast<float>(readout.startLine) * lineUs;
        const float remaining = static_cast<float>(aIntervalUs) - delayUs;
        exposure = remaining > 0.0F ? static_cast<std::int64_t>(remaining) : 0;
    }
    readout.exposureUs = exposure;
    return readout;
}

std::string registerRefusal(std::uint16_t aAddress, std::uint32_t aValue)
{
    // Lowercase hex without padding; 16 bytes hold "0x", eight digits and the terminator.
    const auto hex = [](std::uint32_t aNumber)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%" PRIx32, aNumber);
        return std::string(text);
    };
    const std::string where = "register " + hex(aAddress) + " value " + hex(aValue);
    // The checks run in order (address range, then that register's reserved bits, then its field
    // codes), and the first failure is the one reported.
    if (aAddress > kLastRegister)
    {
        return where + ": the sensor has no register " + hex(aAddress) + " (its registers are 0x0 to 0x17f)";
    }
    // For example, writing 0x1 to register 0 is refused with reserved bits 0x1, since bits 9..0
    // lie below the line-length field.
    if (aAddress == kLineLength && (aValue & kLineLengthReserved) != 0)
    {
        return where + ": reserved bits " + hex(aValue & kLineLengthReserved) + " set (the line length is bits 22..10)";
    }
    if (aAddress == kFrameControl)
    {
        if ((aValue & kFrameControlReserved) != 0)
        {
            return where + ": reserved bits " + hex(aValue & kFrameControlReserved) + " set (bits 27..22)";
        }
        const std::uint32_t mode = (aValue >> kModeShift) & kModeMask;
        if (mode >= kRowsPerMode.size())
        {
            return where + ": vertical mode code " + std::to_string(mode) + " (bits 17..15) above 5";
        }
    }
    if (aAddress == kGain)
    {
        if ((aValue & kGainReserved) != 0)
        {
            return where + ": reserved bits " + hex(aValue & kGainReserved) + " set (the gain code is bits 8..5)";
        }
        const std::uint32_t code = (aValue >> kGainShift) & kGainMask;
        // Whatever gainFactor's table lacks is refused; the table alone decides which codes pass.
        if (gainFactor(code) == 0.0)
        {
            return where + ": gain code " + std::to_string(code) + " is none of 3, 7, 12, 13 and 15";
        }
    }
    // An empty string means the value is taken; callers test empty().
    return {};
}

}  // namespace emu
