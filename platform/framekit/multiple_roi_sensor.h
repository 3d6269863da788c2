// tcMultipleROISensor: the framework's list of regions of interest of a board that can read several.
#pragma once

#include <vector>

#include "roi.h"

namespace RozEdarur {

class tcMultipleROISensor {
public:
    // Starts with regionCount default regions.
    explicit tcMultipleROISensor(int regionCount);
    virtual ~tcMultipleROISensor() = default;

    // Applies the list (and whatever region the board keeps itself) to the hardware; answers a teNackCode.
    virtual int programMultipleROI() = 0;

    // Sets the count; new entries are default regions, a negative count is taken as 0.
    void setNumberOfROI(int count);
    int getNumberOfROI() const { return m_roiCount; }
    // Entry index of the list. Entry 0 exists even when the count is 0.
    const ROI& getMultipleROI(int index) const { return m_roiList.at(static_cast<std::size_t>(index)); }
    void setMultipleROI(int index, const ROI& region) { m_roiList.at(static_cast<std::size_t>(index)) = region; }

protected:
    int m_roiCount = 0;
    std::vector<ROI> m_roiList;
};

}  // namespace RozEdarur
