// tc120MXSSensorBoard region of interest: validation, the sensor's readout rows and the frame controller's image.
#include "board/board_messages.h"
#include "board/register_file_words.h"
#include "board/sensor_board_120mxs.h"
#include "framekit/board_lock_guard.h"
#include "logsink/log.h"

#include <algorithm>

namespace RozEdarur
{

namespace
{

// Limits of a region: the sensor's addressable rows and columns (beyond the full array), and the
// column and row granularity of its readout and of the frame controller.
constexpr std::int32_t kRowLimit = 9216;
constexpr std::int32_t kColumnLimit = 13312;
constexpr std::int32_t kColumnStep = 8;
constexpr std::int32_t kRowStep = 4;

// Frame-controller blanking: rows before the image, and the columns ahead of the image's first column.
constexpr std::uint16_t kVerticalBlank = 33;
constexpr std::uint16_t kHorizontalBlankOffset = 32;

bool isValid(const ROI& aRegion)
{
    // 64-bit sums: a region near INT32_MAX must be refused, not wrap into range.
    return aRegion.y >= 0 && aRegion.x >= 0 && aRegion.width >= 1 && aRegion.height >= 1 &&
           std::int64_t{aRegion.y} + aRegion.height <= kRowLimit &&
           std::int64_t{aRegion.x} + aRegion.width <= kColumnLimit && aRegion.x % kColumnStep == 0 &&
           aRegion.width % kColumnStep == 0 && aRegion.y % kRowStep == 0 && aRegion.height % kRowStep == 0;
}

void say(const std::string& aLine) { LOG(Board, Info) << aLine << '\n'; }

}  // namespace

void tc120MXSSensorBoard::setRegion(const ROI& aRegion)
{
    const std::lock_guard<std::mutex> guard(mRegionLock);
    mRegion = aRegion;
}

ROI tc120MXSSensorBoard::getROI()
{
    const std::lock_guard<std::mutex> guard(mRegionLock);
    return mRegion;
}

int tc120MXSSensorBoard::setROI(ROI aRegion)
{
    say("SetROI enter");
    say("SetROI region" + aRegion.toString());
    // A start() or stop() under way finishes first, and none begins before the region is programmed: the sensor
    // never reads a frame out with a window changed under it.
    const std::lock_guard<std::recursive_mutex> control(mCaptureControl);
    const tcBoardLockGuard lock(mBoardMutex);
    int result;
    if (isCapturing())
    {
        say("SetROI eeCaputreInProgress");
        result = eeCaputreInProgress;
    }
    else if (!isValid(aRegion))
    {
        say("SetROI eeArgumentOutOfRange");
        result = eeArgumentOutOfRange;
    }
    else if (coresUnmapped())
    {
        // The region stays as it was: nothing could program it.
        say("SetROI eeModeNotAccepted");
        result = eeModeNotAccepted;
    }
    else
    {
        say("SetROI checked valid");
        setRegion(aRegion);
        result = programMultipleROI();
    }
    say("setROI exit:" + std::to_string(result));
    boardRegisterFile().update_word(words::kMinFrameInterval, static_cast<std::uint32_t>(getMinFrameIntervalMicroS()));
    return result;
}

int tc120MXSSensorBoard::programMultipleROI()
{
    if (coresUnmapped())
    {
        return eeModeNotAccepted;
    }
    const ROI region = getROI();
    say("programMultipleROI " + region.toString());
    const std::uint32_t factor = mVerticalBinning;
    const auto startRow = static_cast<std::uint16_t>(static_cast<std::uint32_t>(region.y) * factor);
    // The last image row's last sensor row: each image row takes factor sensor rows.
    const auto endRow = static_cast<std::uint16_t>(static_cast<std::uint32_t>(region.y + region.height) * factor - 1U);
    const int code = sensorCode(mSensor.setROIArea(startRow, endRow));
    if (code != 0)
    {
        say("programMultipleROIsetROIArea Error" + std::to_string(code));
        return code;
    }
    // The exposure in force before the window changed: the interval's recomputation passes it through the sensor
    // with the new window, which may limit it to the window's end, and that is not the exposure to keep.
    const int exposure = getExposure();
    setFrameInterval(getFrameInterval());
    setExposure(exposure);

    const ROI image = getImageROI();
    say("image" + image.toString());
    frameCtrl().setRoiResCntConfig({static_cast<std::uint16_t>(image.height), static_cast<std::uint16_t>(image.width)});
    frameCtrl().setBlankOffsetConfig(
        {kVerticalBlank, static_cast<std::uint16_t>(static_cast<std::uint32_t>(image.x) + kHorizontalBlankOffset)});
    frameCtrl().setRoiConfig({static_cast<std::uint16_t>(image.y), static_cast<std::uint16_t>(image.x)});
    return eeSuccess;
}

ROI tc120MXSSensorBoard::getImageROI()
{
    ROI image = getROI();
    // One copy: the framework may resize the list on another thread meanwhile.
    const tsRegionList list = regionList();
    if (list.count == 1)
    {
        return image;
    }
    // Several regions are stacked: the columns of the first, from the topmost row, all their rows. With no region
    // listed the image has no rows; its place comes from the list's first entry, or the board's region without one.
    if (!list.regions.empty())
    {
        image.x = list.regions.front().x;
        image.width = list.regions.front().width;
        image.y = list.regions.front().y;
    }
    const std::size_t listed = std::min(static_cast<std::size_t>(std::max(list.count, 0)), list.regions.size());
    std::uint16_t rows = 0;
    for (std::size_t index = 0; index < listed; ++index)
    {
        image.y = std::min(image.y, list.regions[index].y);
        rows = static_cast<std::uint16_t>(rows + static_cast<std::uint32_t>(list.regions[index].height));
    }
    image.height = rows;
    return image;
}

}  // namespace RozEdarur
