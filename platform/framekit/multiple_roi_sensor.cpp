// The region list of a multiple-ROI board.
#include "multiple_roi_sensor.h"

#include <algorithm>

namespace RozEdarur
{

tcMultipleROISensor::tcMultipleROISensor(int regionCount) { setNumberOfROI(regionCount); }

void tcMultipleROISensor::setNumberOfROI(int count)
{
    m_roiCount = std::clamp(count, 0, kMaxRegions);
    m_roiList.resize(static_cast<std::size_t>(std::max(m_roiCount, 1)));
}

}  // namespace RozEdarur
