// emu::tcFrameControllerModel: PLL lock, DPA lane lock and word alignment derived from the control registers.
#include "frame_controller_model.h"

namespace emu
{
namespace
{
constexpr std::uint32_t kControl = 0x000;
constexpr std::uint32_t kCoreEnable = 1U << 31;
constexpr std::uint32_t kStatus = 0x004;
constexpr std::uint32_t kLocked = 1U << 0;
constexpr std::uint32_t kAligned = 1U << 1;
constexpr std::uint32_t kDpaReset = 0x028;
constexpr std::uint32_t kDpaFifoReset = 0x02C;
constexpr std::uint32_t kDpaHold = 0x030;
constexpr std::uint32_t kDpaLock = 0x034;
constexpr std::uint32_t kCoreIdOffset = 0x200;
constexpr std::uint32_t kCoreRevOffset = 0x204;
constexpr std::uint32_t kCoreCapsOffset = 0x208;
}  // namespace

tcFrameControllerModel::tcFrameControllerModel(tcFpgaSpace& aSpace)
    : mSpace(aSpace)
{
    mSpace.addRegion(kBase, 4096);
    setReg(kStatus, kLocked | kAligned);
    setReg(kDpaLock, kAllLanes);
    setReg(kCoreIdOffset, kCoreId);
    setReg(kCoreRevOffset, kCoreRevision);
    setReg(kCoreCapsOffset, kCoreCapabilities);
}

void tcFrameControllerModel::setStatusBit(std::uint32_t aBit, bool aSet)
{
    const std::uint32_t status = reg(kStatus);
    setReg(kStatus, aSet ? status | aBit : status & ~aBit);
}

void tcFrameControllerModel::setPllLockTime(std::int64_t aMicroseconds)
{
    mPllLockUs = aMicroseconds;
    setStatusBit(kLocked, false);
}

void tcFrameControllerModel::setDpaLockTime(std::int64_t aMicroseconds)
{
    mDpaLockUs = aMicroseconds;
    setReg(kDpaLock, 0);
}

void tcFrameControllerModel::setStuckLanes(std::uint32_t aLanes)
{
    mStuckLanes = aLanes & kAllLanes;
    setReg(kDpaLock, reg(kDpaLock) & ~mStuckLanes);
}

void tcFrameControllerModel::setAlignTime(std::int64_t aMicroseconds)
{
    mAlignUs = aMicroseconds;
    setStatusBit(kAligned, false);
}

bool tcFrameControllerModel::heldFor(bool aCondition, std::int64_t aNowUs, std::int64_t aDelay, std::int64_t& aSince)
{
    if (!aCondition)
    {
        aSince = kNever;
        return false;
    }
    if (aSince == kNever)
    {
        aSince = aNowUs;
    }
    return aDelay != kNever && aNowUs - aSince >= aDelay;
}

void tcFrameControllerModel::settle(std::int64_t aNowUs)
{
    const bool enabled = (reg(kControl) & kCoreEnable) != 0;
    const bool locked = heldFor(enabled, aNowUs, mPllLockUs, mEnabledSince);
    setStatusBit(kLocked, locked);

    const std::uint32_t hold = reg(kDpaHold) & kAllLanes;
    if ((reg(kDpaReset) & kAllLanes) != 0 || !locked)
    {
        setReg(kDpaLock, 0);
        mTrainingSince = kNever;
    }
    else if (hold == 0)
    {
        // Lanes train while neither in reset nor held; a held lane keeps the lock it had.
        const bool trained = heldFor(true, aNowUs, mDpaLockUs, mTrainingSince);
        setReg(kDpaLock, trained ? kAllLanes & ~mStuckLanes : 0);
    }

    const bool ready =
        locked && reg(kDpaLock) == kAllLanes && hold == kAllLanes && (reg(kDpaFifoReset) & kAllLanes) == 0;
    setStatusBit(kAligned, heldFor(ready, aNowUs, mAlignUs, mReadySince));
}

}  // namespace emu
