// The region list of a multiple-ROI board.
#include "framekit/multiple_roi_sensor.h"

#include <algorithm>

namespace RozEdarur
{

tcMultipleROISensor::tcMultipleROISensor(int aRegionCount) { setNumberOfROI(aRegionCount); }

void tcMultipleROISensor::setNumberOfROI(int aCount)
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    // Clamping turns -5 into 0 and 5000 into 4096.
    mRoiCount = std::clamp(aCount, 0, kMaxRegions);
    // The list keeps at least one entry, so entry 0 exists at count 0. resize keeps the entries
    // that remain and fills new ones with default regions.
    mRoiList.resize(static_cast<std::size_t>(std::max(mRoiCount, 1)));
}

int tcMultipleROISensor::getNumberOfROI() const
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    return mRoiCount;
}

ROI tcMultipleROISensor::getMultipleROI(int aIndex) const
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    // A negative index converts to a huge size_t, so at() throws std::out_of_range for it as well
    // as for indexes past the end.
    return mRoiList.at(static_cast<std::size_t>(aIndex));
}

void tcMultipleROISensor::setMultipleROI(int aIndex, const ROI& aRegion)
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    mRoiList.at(static_cast<std::size_t>(aIndex)) = aRegion;
}

tcMultipleROISensor::tsRegionList tcMultipleROISensor::regionList() const
{
    const std::lock_guard<std::mutex> guard(mRoiLock);
    // Both are copied under one lock so the count and the list agree.
    return {mRoiCount, mRoiList};
}

}  // namespace RozEdarur
