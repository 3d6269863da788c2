// tc120MXSSensorBoard::tcRegFileObs: gain, bias subtraction and vertical binning written through the register file.
#include "board/board_messages.h"
#include "board/register_file_words.h"
#include "board/sensor_board_120mxs.h"
#include "logsink/log.h"

namespace RozEdarur
{

namespace
{

// Rows of the rescaled region stay on the readout's 4-row grid.
constexpr std::uint32_t kRowGridMask = ~std::uint32_t{3};

std::int32_t rescaled(std::int32_t aRows, std::uint32_t aFrom, std::uint32_t aTo)
{
    return static_cast<std::int32_t>(((aFrom * static_cast<std::uint32_t>(aRows)) / aTo) & kRowGridMask);
}

}  // namespace

void tc120MXSSensorBoard::tcRegFileObs::update(tsUpdate aNotification)
{
    LOG(Board, Info) << board_messages::kRegisterNotification << static_cast<unsigned>(aNotification.address) << '\n';
    if (aNotification.kind != eeRegisterWrite)
    {
        return;
    }
    const std::uint32_t value = aNotification.value;
    switch (aNotification.address)
    {
    case words::kGain:
        if (tc120MXS::isGain(value))
        {
            mpBoard->sensorCode(mpBoard->mSensor.setGain(static_cast<tc120MXS::teGain>(value)));
        }
        break;
    case words::kBiasValue:
        if (value <= kBiasSubtractValueMask)
        {
            mpBoard->changeBiasSubtract(kBiasSubtractValueMask, value);
        }
        break;
    case words::kBiasEnable:
        mpBoard->changeBiasSubtract(kBiasSubtractEnable, value != 0 ? kBiasSubtractEnable : 0);
        break;
    case words::kVerticalBinning:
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
    // Whole: a stop() under way finishes first (the frame it lets end is read out in the old mode), and the change
    // is then applied as after that stop, not dropped.
    const std::lock_guard<std::recursive_mutex> control(board.mCaptureControl);
    // Checked before the sensor's mode changes: the region could not follow it.
    if (board.coresUnmapped())
    {
        return;
    }
    const std::uint16_t previous = board.mVerticalBinning;
    const tsSensorResult mode = board.mSensor.setVerticalMode(aFactor);
    if (!mode.isDone())
    {
        board.sensorCode(mode);
        // A write the sensor did not get still left the new mode in the shadow copy: the old one goes back there
        // (and to the sensor), so the shadow copy agrees with the factor the board keeps.
        if (mode.stage == tsSensorResult::eeNotSent)
        {
            board.mSensor.setVerticalMode(previous);
        }
        return;
    }
    ROI region = board.getROI();
    region.y = rescaled(region.y, previous, aFactor);
    region.height = rescaled(region.height, previous, aFactor);
    board.mVerticalBinning = static_cast<std::uint16_t>(aFactor);
    if (board.setROI(region) == eeSuccess)
    {
        tcRegisterFile& registerFile = boardRegisterFile();
        registerFile.update_word(words::kRegionHeight, static_cast<std::uint32_t>(region.height));
        registerFile.update_word(words::kRegionFirstRow, static_cast<std::uint32_t>(region.y));
    }
    else
    {
        board.mVerticalBinning = previous;
        board.mSensor.setVerticalMode(previous);
    }
}

}  // namespace RozEdarur
