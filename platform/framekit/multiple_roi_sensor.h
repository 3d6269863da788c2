// tcMultipleROISensor: the framework's list of regions of interest of a board that can read several.
#pragma once

#include <mutex>
#include <vector>

#include "framekit/roi.h"

namespace RozEdarur
{

class tcMultipleROISensor
{
public:
    // Starts with regionCount default regions.
    explicit tcMultipleROISensor(int aRegionCount);
    virtual ~tcMultipleROISensor() = default;

    // Applies the list (and whatever region the board keeps itself) to the hardware; answers a teNackCode.
    virtual int programMultipleROI() = 0;

    // More regions than this cannot be told apart on any sensor the framework drives (rows come in groups of four).
    static constexpr int kMaxRegions = 4096;

    // The count and the list as one copy. Entry 0 exists even when the count is 0.
    struct tsRegionList
    {
        int count;
        std::vector<ROI> regions;
    };

    // Every operation takes the list's lock: the framework changes the list on its thread while the board reads it
    // on others (a register-file write, for one).
    // Sets the count; new entries are default regions. A negative count is taken as 0, one above kMaxRegions as
    // kMaxRegions, so an outside request cannot make the list take gigabytes.
    void setNumberOfROI(int aCount);
    int getNumberOfROI() const;
    // Entry index of the list; std::out_of_range beyond it.
    ROI getMultipleROI(int aIndex) const;
    void setMultipleROI(int aIndex, const ROI& aRegion);
    tsRegionList regionList() const;

private:
    mutable std::mutex mRoiLock;
    int mRoiCount = 0;
    std::vector<ROI> mRoiList;
};

}  // namespace RozEdarur
