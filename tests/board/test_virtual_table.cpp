// The board's virtual-table order: the framework calls the board through these slots, so a reordered declaration
// is an ABI break that no behaviour test would see.
#include "board/sensor_board_120mxs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using RozEdarur::tc120MXSSensorBoard;

// The slot of a virtual member function in its class's table, from the pointer-to-member's representation in the
// Itanium C++ ABI; -1 for a function that is not virtual.
template <typename tMember>
std::ptrdiff_t slotOf(tMember aMember)
{
    struct tsRepresentation
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(tMember) == sizeof(tsRepresentation), "an Itanium pointer to member function");
    tsRepresentation representation{};
    std::memcpy(&representation, &aMember, sizeof representation);
#if defined(__arm__) || defined(__aarch64__)
    // ARM's variant marks a virtual function in the adjustment's low bit; the pointer is the table offset.
    const bool isVirtual = (representation.adjustment & 1) != 0;
    const std::uintptr_t offset = representation.pointer;
#else
    // Elsewhere the pointer is the table offset plus one.
    const bool isVirtual = (representation.pointer & 1) != 0;
    const std::uintptr_t offset = representation.pointer - 1;
#endif
    return isVirtual ? static_cast<std::ptrdiff_t>(offset / sizeof(void*)) : -1;
}

struct tsSlot
{
    std::string name;
    std::ptrdiff_t slot;
};

#define SLOT(aName)                                                                                                    \
    tsSlot { #aName, slotOf(&tc120MXSSensorBoard::aName) }

TEST(tcVirtualTableTest, OperationsSitInTheFrameworksOrderAfterTheTwoDestructorSlots)
{
    const std::vector<tsSlot> table = {
        SLOT(update),
        SLOT(getCustomHandlers),
        SLOT(resetFpga),
        SLOT(fpgaVersion),
        SLOT(GetCameraInfo),
        SLOT(calibrate),
        SLOT(whiteLevelCalibrate),
        SLOT(setClockSetting),
        SLOT(getClockSetting),
        SLOT(snap),
        SLOT(initialize),
        SLOT(setExposure),
        SLOT(getExposure),
        SLOT(getMinFrameIntervalMicroS),
        SLOT(setFrameInterval),
        SLOT(getFrameInterval),
        SLOT(setROI),
        SLOT(getROI),
        SLOT(getImageROI),
        SLOT(setVerticalBin),
        SLOT(getVerticalBin),
        SLOT(setHorizontalBin),
        SLOT(getHorizontalBin),
        SLOT(setShutterMode),
        SLOT(getShutterMode),
        SLOT(setBPP),
        SLOT(setColor),
        SLOT(setTestPattern),
        SLOT(getTestPattern),
        SLOT(setTrigger),
        SLOT(getTrigger),
        SLOT(peek),
        SLOT(poke),
        SLOT(validate),
        SLOT(isCapturing),
        SLOT(start),
        SLOT(stop),
        SLOT(getTemperature),
        SLOT(getTempCelsius),
        SLOT(getBoardTempCelsius),
        SLOT(getVersion),
        SLOT(save),
        SLOT(recall),
        SLOT(setIODirection),
        SLOT(setIOValue),
        SLOT(setIOInverter),
        SLOT(power),
        SLOT(getIODirection),
        SLOT(getIOValue),
        SLOT(getNumPins),
        SLOT(setMirroring),
        SLOT(getMirroring),
        SLOT(setAnalogGain),
        SLOT(getAnalogGain),
        SLOT(setBlackLevel),
        SLOT(getBlackLevel),
        SLOT(setFanMode),
        SLOT(getFanMode),
        SLOT(setCoolerTarget),
        SLOT(getCoolerTarget),
        SLOT(setLedState),
        SLOT(getStreamer),
        SLOT(getTimestamper),
        SLOT(setTimestamper),
        SLOT(self),
        SLOT(Handler),
        SLOT(GetSkipFrames),
        SLOT(programMultipleROI),
    };
    // Slots 0 and 1 are the destructor's (complete and deleting).
    constexpr std::ptrdiff_t kFirstOperation = 2;
    for (std::size_t index = 0; index < table.size(); ++index)
    {
        EXPECT_EQ(table[index].slot, kFirstOperation + static_cast<std::ptrdiff_t>(index)) << table[index].name;
    }
}

#undef SLOT

}  // namespace
