// The region list of a multiple-ROI board.
#include "framekit/multiple_roi_sensor.h"

#include <algorithm>

namespace RozEdarur
{

tcMultipleROISensor::tcMultipleROISensor(int regionCount) { setNumberOfROI(regionCount); }

void tcMultipleROISensor::setNumberOfROI(int count)
{
    const std::lock_guard<std::mutex> guard(m_roiLock);
    m_roiCount = std::clamp(count, 0, kMaxRegions);
    m_roiList.resize(static_cast<std::size_t>(std::max(m_roiCount, 1)));
}

int tcMultipleROISensor::getNumberOfROI() const
{
    const std::lock_guard<std::mutex> guard(m_roiLock);
    return m_roiCount;
}

ROI tcMultipleROISensor::getMultipleROI(int index) const
{
    const std::lock_guard<std::mutex> guard(m_roiLock);
    return m_roiList.at(static_cast<std::size_t>(index));
}

void tcMultipleROISensor::setMultipleROI(int index, const ROI& region)
{
    const std::lock_guard<std::mutex> guard(m_roiLock);
    m_roiList.at(static_cast<std::size_t>(index)) = region;
}

tcMultipleROISensor::tsRegionList tcMultipleROISensor::regionList() const
{
    const std::lock_guard<std::mutex> guard(m_roiLock);
    return {m_roiCount, m_roiList};
}

}  // namespace RozEdarur
