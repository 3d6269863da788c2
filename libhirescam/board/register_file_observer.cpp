// tc120MXSSensorBoard::tcRegFileObs: gain, bias subtraction and vertical binning written through the register file.
#include "register_file.h"
#include "sensor_board_120mxs.h"

#include <cstdio>

namespace RozEdarur
{

namespace
{

constexpr std::uint32_t kGainWord = 0x3D000;
constexpr std::uint32_t kBiasValueWord = 0x3D008;
constexpr std::uint32_t kBiasEnableWord = 0x3D00C;
constexpr std::uint32_t kVerticalBinningWord = 0x3A040;
// Published after a binning change rescaled the region.
constexpr std::uint32_t kRegionHeightWord = 0x3A00C;
constexpr std::uint32_t kRegionFirstRowWord = 0x3A014;

// The frame controller's bias-subtract word: enable bit and an 11-bit value.
constexpr std::uint32_t kBiasEnable = 0x80000000;
constexpr std::uint32_t kBiasValueMask = 0x7FF;

// Rows of the rescaled region stay on the readout's 4-row grid.
constexpr std::uint32_t kRowGridMask = ~std::uint32_t{3};

bool isSensorGain(std::uint32_t aValue)
{
    switch (aValue)
    {
    case tc120MXS::eeGain3:
    case tc120MXS::eeGain7:
    case tc120MXS::eeGain12:
    case tc120MXS::eeGain13:
    case tc120MXS::eeGain15:
        return true;
    default:
        return false;
    }
}

std::int32_t rescaled(std::int32_t aRows, std::uint32_t aFrom, std::uint32_t aTo)
{
    return static_cast<std::int32_t>(((aFrom * static_cast<std::uint32_t>(aRows)) / aTo) & kRowGridMask);
}

}  // namespace

void tc120MXSSensorBoard::tcRegFileObs::update(tsUpdate aNotification)
{
    std::printf("tcRegFileObs::update register: %u\n", static_cast<unsigned>(aNotification.address));
    std::fflush(stdout);
    if (aNotification.kind != eeRegisterWrite)
    {
        return;
    }
    tcCanon120FrameCtrl& frameCtrl = mpBoard->frameCtrl();
    const std::uint32_t value = aNotification.value;
    switch (aNotification.address)
    {
    case kGainWord:
        if (isSensorGain(value))
        {
            mpBoard->mSensor.setGain(static_cast<tc120MXS::teGain>(value));
        }
        break;
    case kBiasValueWord:
        if (value <= kBiasValueMask)
        {
            frameCtrl.setBiasSubtract((frameCtrl.readBiasSubtract() & ~kBiasValueMask) | value);
        }
        break;
    case kBiasEnableWord:
        frameCtrl.setBiasSubtract(value != 0 ? frameCtrl.readBiasSubtract() | kBiasEnable
                                             : frameCtrl.readBiasSubtract() & ~kBiasEnable);
        break;
    case kVerticalBinningWord:
        changeVerticalBinning(value);
        break;
    default:
        return;
    }
    aNotification.handled = true;
}

void tc120MXSSensorBoard::tcRegFileObs::changeVerticalBinning(std::uint32_t aFactor)
{
    tc120MXSSensorBoard& board = *mpBoard;
    const std::uint16_t previous = board.mVerticalBinning;
    if (board.mSensor.setVerticalMode(aFactor) != 0)
    {
        return;
    }
    ROI region = board.getROI();
    region.y = rescaled(region.y, previous, aFactor);
    region.height = rescaled(region.height, previous, aFactor);
    board.mVerticalBinning = static_cast<std::uint16_t>(aFactor);
    if (board.setROI(region) == eeSuccess)
    {
        tcRegisterFile& registerFile = *tcRegisterFile::getInstance(nullptr, true);
        registerFile.update_word(kRegionHeightWord, static_cast<std::uint32_t>(region.height));
        registerFile.update_word(kRegionFirstRowWord, static_cast<std::uint32_t>(region.y));
    }
    else
    {
        board.mVerticalBinning = previous;
        board.mSensor.setVerticalMode(previous);
    }
}

}  // namespace RozEdarur
