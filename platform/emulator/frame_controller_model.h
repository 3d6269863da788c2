// emu::tcFrameControllerModel: the sensor link's frame controller answering the bring-up sequence, with faults.
#pragma once

#include "fpga_space.h"

#include <cstdint>

namespace emu
{

// The link starts up and trained: status locked and aligned, every DPA lane locked. The setters make a stage
// slow or broken: the stage's status is cleared at once and comes back the given virtual time after the model
// first sees its condition at a settle (PLL: core enabled; DPA: lanes out of reset and not held; alignment:
// all lanes locked and held, DPA FIFO out of reset). kNever keeps it down.
class tcFrameControllerModel : public tcFpgaModel
{
public:
    static constexpr std::uint64_t kBase = 0xFF212000;
    static constexpr std::int64_t kNever = -1;
    static constexpr std::uint32_t kAllLanes = 0x0FFFFFFF;
    static constexpr std::uint32_t kCoreId = 0x46430078;
    static constexpr std::uint32_t kCoreRevision = 0x00010002;
    static constexpr std::uint32_t kCoreCapabilities = 28;

    explicit tcFrameControllerModel(tcFpgaSpace& aSpace);

    void setPllLockTime(std::int64_t aMicroseconds);
    void setDpaLockTime(std::int64_t aMicroseconds);
    // Lanes that never lock.
    void setStuckLanes(std::uint32_t aLanes);
    void setAlignTime(std::int64_t aMicroseconds);

    void settle(std::int64_t aNowUs) override;

private:
    std::uint32_t reg(std::uint32_t aOffset) { return mSpace.read32(kBase + aOffset); }
    void setReg(std::uint32_t aOffset, std::uint32_t aValue) { mSpace.write32(kBase + aOffset, aValue); }
    void setStatusBit(std::uint32_t aBit, bool aSet);
    // Whether aCondition has held for aDelay since it was first seen (aSince tracks that).
    static bool heldFor(bool aCondition, std::int64_t aNowUs, std::int64_t aDelay, std::int64_t& aSince);

    tcFpgaSpace& mSpace;
    std::int64_t mPllLockUs = 0;
    std::int64_t mDpaLockUs = 0;
    std::int64_t mAlignUs = 0;
    std::uint32_t mStuckLanes = 0;
    std::int64_t mEnabledSince = kNever;
    std::int64_t mTrainingSince = kNever;
    std::int64_t mReadySince = kNever;
};

}  // namespace emu
