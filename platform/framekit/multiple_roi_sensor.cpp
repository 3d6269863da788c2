// The region list of a multiple-ROI board.
#include "framekit/multiple_roi_sensor.h"

#include <algorithm>

namespace RozEdarur
{

tcMultipleROISensor::tcMultipleROISensor(int regionCount) { setNumberOfROI(regionCount); }

void tcMultipleROISensor::setNumberOfROI(int count)
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    mRoiCount = std::clamp(count, 0, kMaxRegions);
    mRoiList.resize(static_cast<std::size_t>(std::max(mRoiCount, 1)));
}

int tcMultipleROISensor::getNumberOfROI() const
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    return mRoiCount;
}

ROI tcMultipleROISensor::getMultipleROI(int index) const
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    return mRoiList.at(static_cast<std::size_t>(index));
}

void tcMultipleROISensor::setMultipleROI(int index, const ROI& region)
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    mRoiList.at(static_cast<std::size_t>(index)) = region;
}

tcMultipleROISensor::tsRegionList tcMultipleROISensor::regionList() const
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    return {mRoiCount, mRoiList};
}

}  // namespace RozEdarur
