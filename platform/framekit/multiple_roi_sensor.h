// tcMultipleROISensor: the framework's list of regions of interest of a board that can read several.
#pragma once

#include <vector>

#include "roi.h"

namespace RozEdarur
{

class tcMultipleROISensor
{
public:
    // Starts with regionCount default regions.
    explicit tcMultipleROISensor(int regionCount);
    virtual ~tcMultipleROISensor() = default;

    // Applies the list (and whatever region the board keeps itself) to the hardware; answers a teNackCode.
    virtual int programMultipleROI() = 0;

    // More regions than this cannot be told apart on any sensor the framework drives (rows come in groups of four).
    static constexpr int kMaxRegions = 4096;

    // Sets the count; new entries are default regions. A negative count is taken as 0, one above kMaxRegions as
    // kMaxRegions, so an outside request cannot make the list take gigabytes.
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
