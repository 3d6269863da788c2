// emu::tcFrameControllerModel: the reset sequence is followed on each write; lock times run on the virtual clock.
#include "emulator/frame_controller_model.h"

namespace emu
{
namespace
{
// Offsets are byte offsets from kBase within the core's one page; kLastRegister, equal to the
// bias-subtract offset, ends the ordinary register map.
constexpr std::uint32_t kControl = 0x000;
constexpr std::uint32_t kCoreEnable = 1U << 31;
constexpr std::uint32_t kStatus = 0x004;
constexpr std::uint32_t kLocked = 1U << 0;
constexpr std::uint32_t kAligned = 1U << 1;
constexpr std::uint32_t kLaneInversion = 0x008;
constexpr std::uint32_t kResolution = 0x018;    // height << 16 | width
constexpr std::uint32_t kBlankOffset = 0x01C;   // vertical << 16 | horizontal
constexpr std::uint32_t kRegionOrigin = 0x024;  // y << 16 | x
constexpr std::uint32_t kBiasSubtract = 0x040;
constexpr std::uint32_t kBiasLevelMask = 0x7FF;  // bits 10..0
constexpr std::uint32_t kBiasOn = 1U << 31;
constexpr std::uint32_t kDpaReset = 0x028;
constexpr std::uint32_t kDpaFifoReset = 0x02C;
constexpr std::uint32_t kDpaHold = 0x030;
constexpr std::uint32_t kDpaLock = 0x034;
constexpr std::uint32_t kLastRegister = 0x040;
constexpr std::uint32_t kCoreIdOffset = 0x200;
constexpr std::uint32_t kCoreRevOffset = 0x204;
constexpr std::uint32_t kCoreCapsOffset = 0x208;
}  // namespace

tcFrameControllerModel::tcFrameControllerModel(tcFpgaSpace& aSpace, tcBoardContext& aContext,
                                               const tcSpiSensorModel& aSensor, const tcPwmModel& aPwm)
    : mSpace(aSpace),
      mContext(aContext),
      mSensor(aSensor),
      mPwm(aPwm),
      mLockedSignal(aContext.timeline().addSignal("PLL_LOCKED", 1, 0)),
      mDpaSignal(aContext.timeline().addSignal("DPA_LOCK", 28, 0)),
      mAlignedSignal(aContext.timeline().addSignal("ALIGNED", 1, 0))
{
    // The core adds its own one-page register region at kBase. The identity registers are preset
    // through setReg, which uses write32 and skips the host's access checks, so these read-only
    // words still get values.
    mSpace.addRegion(kBase, 4096);
    setReg(kCoreIdOffset, kCoreId);
    setReg(kCoreRevOffset, kCoreRevision);
    setReg(kCoreCapsOffset, kCoreCapabilities);
}

tcFpgaModel::teAccess tcFrameControllerModel::access(std::uint32_t aOffset) const
{
    // Status, DPA lock and the identity words from 0x200 to 0x208 are read-only. Every other
    // offset up to 0x040 except 0x00C is read-write, and anything beyond has no register.
    if (aOffset == kStatus || aOffset == kDpaLock || (aOffset >= kCoreIdOffset && aOffset <= kCoreCapsOffset))
    {
        return teAccess::eeReadOnly;
    }
    // 0x00C is no register.
    return aOffset <= kLastRegister && aOffset != 0x00C ? teAccess::eeReadWrite : teAccess::eeNone;
}

tsFrameCut tcFrameControllerModel::frameCut()
{
    tsFrameCut cut;
    // Fields are packed as high half and low half. For example, a resolution of 0x01E00280 gives
    // height 0x1E0 and width 0x280.
    cut.height = reg(kResolution) >> 16;
    cut.width = reg(kResolution) & 0xFFFF;
    cut.verticalOffset = reg(kBlankOffset) >> 16;
    cut.horizontalOffset = reg(kBlankOffset) & 0xFFFF;
    cut.originY = reg(kRegionOrigin) >> 16;
    cut.originX = reg(kRegionOrigin) & 0xFFFF;
    cut.biasLevel = reg(kBiasSubtract) & kBiasLevelMask;
    cut.biasOn = (reg(kBiasSubtract) & kBiasOn) != 0;
    cut.enabled = (reg(kControl) & kCoreEnable) != 0;
    // The link counts as up only while the core is enabled and the last published status shows
    // alignment.
    cut.linkUp = cut.enabled && (reg(kStatus) & kAligned) != 0;
    // XOR against the board's wiring marks lanes where the host's inversion mask disagrees. For
    // example, a wiring bit set with the mask bit clear marks that lane inverted, and so does the
    // reverse.
    cut.invertedLanes = (reg(kLaneInversion) ^ mWiring) & kAllLanes;
    cut.unlockedLanes = ~reg(kDpaLock) & kAllLanes;
    return cut;
}

void tcFrameControllerModel::setPllLockTime(std::int64_t aMicroseconds)
{
    mPllLockUs = aMicroseconds;
    // Setting a new time restarts the PLL stage; the next settle starts it again from that moment
    // if the sensor is running.
    mPllSince = kNever;
}

void tcFrameControllerModel::setDpaLockTime(std::int64_t aMicroseconds)
{
    mDpaLockUs = aMicroseconds;
    // Only training that is already under way restarts, from now and with every lane unlocked;
    // idle training is left alone.
    if (mTrainingSince != kNever)
    {
        mTrainingSince = mContext.nowUs();
        mLockedLanes = 0;
    }
}

void tcFrameControllerModel::setStuckLanes(std::uint32_t aLanes)
{
    mStuckLanes = aLanes & kAllLanes;
    // Lanes newly marked stuck lose any lock they already had.
    mLockedLanes &= ~mStuckLanes;
}

void tcFrameControllerModel::setAlignTime(std::int64_t aMicroseconds)
{
    mAlignUs = aMicroseconds;
    mReadySince = kNever;
}

bool tcFrameControllerModel::reached(std::int64_t aSince, std::int64_t aDelay, std::int64_t aNowUs)
{
    // kNever as either the start or the delay means the stage is never reached; a delay of 0 is
    // reached at the very instant the stage starts.
    return aSince != kNever && aDelay != kNever && aNowUs - aSince >= aDelay;
}

void tcFrameControllerModel::written(std::uint32_t aOffset, std::uint32_t aValue)
{
    if (aOffset == kDpaReset)
    {
        dpaResetWritten(aValue & kAllLanes);
    }
    else if (aOffset == kDpaFifoReset)
    {
        fifoResetWritten(aValue & kAllLanes);
    }
}

void tcFrameControllerModel::dpaResetWritten(std::uint32_t aLanes)
{
    // The hold register is read first because both starting and completing the sequence require
    // that no lane is held.
    const bool nothingHeld = (reg(kDpaHold) & kAllLanes) == 0;
    if (aLanes != 0)
    {
        // Lanes in reset lose their lock; a reset of every lane while none is held begins a training sequence.
        mLockedLanes &= ~aLanes;
        mTrainingSince = kNever;
        // For example, writing kAllLanes with no lane held moves to eeLanesInReset, while
        // resetting only some lanes leaves the sequence idle.
        mTraining = aLanes == kAllLanes && nothingHeld ? teTraining::eeLanesInReset : teTraining::eeIdle;
        // The early-FIFO fault is cleared only when a full sequence begins; a partial lane reset
        // keeps it.
        mFifoReleasedEarly = mFifoReleasedEarly && mTraining == teTraining::eeIdle;
        return;
    }
    // Writing 0 releases the DPA reset. It completes the sequence only if the FIFO reset of every
    // lane is still set and no lane is held. Every release returns the sequence to idle, so a
    // broken order must start over.
    const bool sequenceDone =
        mTraining == teTraining::eeFifoInReset && (reg(kDpaFifoReset) & kAllLanes) == kAllLanes && nothingHeld;
    mTraining = teTraining::eeIdle;
    // Training begins only if the status already shows the PLL locked and the PWM core is running;
    // it uses the status as last published by settle.
    if (sequenceDone && (reg(kStatus) & kLocked) != 0 && mPwm.running())
    {
        mTrainingSince = mContext.nowUs();
    }
}

void tcFrameControllerModel::fifoResetWritten(std::uint32_t aLanes)
{
    // Only a FIFO reset of every lane can advance the sequence, and only from eeLanesInReset; in
    // any other state it changes nothing.
    if (aLanes == kAllLanes)
    {
        // Only a FIFO reset that follows the DPA reset takes part in the sequence.
        mTraining = mTraining == teTraining::eeLanesInReset ? teTraining::eeFifoInReset : mTraining;
        return;
    }
    // The FIFOs let go before the lanes found their phase: they start on a wrong word.
    mFifoReleasedEarly = mFifoReleasedEarly || mLockedLanes != kAllLanes;
}

void tcFrameControllerModel::settle(std::int64_t aNowUs)
{
    // The receiver's PLL runs from the sensor's clock, enabled core or not.
    if (!mSensor.running())
    {
        mPllSince = kNever;
    }
    else if (mPllSince == kNever)
    {
        mPllSince = aNowUs;
    }
    // Disabling the core clears training, lane locks and readiness, but the PLL timing above goes
    // on.
    if ((reg(kControl) & kCoreEnable) == 0)
    {
        mTraining = teTraining::eeIdle;
        mTrainingSince = kNever;
        mLockedLanes = 0;
        mReadySince = kNever;
        publish(false, false);
        return;
    }
    const bool locked = reached(mPllSince, mPllLockUs, aNowUs);
    const std::uint32_t heldLanes = reg(kDpaHold) & kAllLanes;
    const bool held = heldLanes == kAllLanes;
    // Without the PLL every lane drops its lock. With the PLL locked but the sensor silent, only
    // held lanes keep theirs, unless every lane is held.
    if (!locked || (!held && !mPwm.running()))
    {
        // Without the PLL, or with the sensor silent, unheld lanes have nothing to lock to.
        mTrainingSince = kNever;
        mLockedLanes = locked ? mLockedLanes & heldLanes : 0;
    }
    else if (reached(mTrainingSince, mDpaLockUs, aNowUs))
    {
        // Held lanes keep what they had when the hold came.
        mLockedLanes = (mLockedLanes & heldLanes) | (kAllLanes & ~heldLanes & ~mStuckLanes);
    }
    // Every condition must hold at once. The ready time is set on the first settle where they do
    // and is cleared whenever any of them fails, so alignment needs mAlignUs of unbroken
    // readiness.
    const bool ready = locked && mLockedLanes == kAllLanes && held && (reg(kDpaFifoReset) & kAllLanes) == 0 &&
                       !mFifoReleasedEarly && (reg(kLaneInversion) & kAllLanes) == mWiring;
    if (!ready)
    {
        mReadySince = kNever;
    }
    else if (mReadySince == kNever)
    {
        mReadySince = aNowUs;
    }
    publish(locked, reached(mReadySince, mAlignUs, aNowUs));
}

// The result is the earliest stage deadline still in the future; stages that have not started,
// have a kNever time, or are already past are skipped, and kNever means nothing is pending.
std::int64_t tcFrameControllerModel::nextChangeUs() const
{
    std::int64_t next = kNever;
    for (const auto& stage : {std::make_pair(mPllSince, mPllLockUs), std::make_pair(mTrainingSince, mDpaLockUs),
                              std::make_pair(mReadySince, mAlignUs)})
    {
        const std::int64_t at = stage.first + stage.second;
        if (stage.first != kNever && stage.second != kNever && at > mContext.nowUs() && (next == kNever || at < next))
        {
            next = at;
        }
    }
    return next;
}

void tcFrameControllerModel::publish(bool aLocked, bool aAligned)
{
    const std::uint32_t status = (aLocked ? kLocked : 0) | (aAligned ? kAligned : 0);
    // The old status is compared with the new one so that the timeline records only changes in
    // lock, lane lock and alignment.
    const std::uint32_t before = reg(kStatus);
    const std::int64_t now = mContext.nowUs();
    if (((before ^ status) & kLocked) != 0)
    {
        mContext.timeline().record(now, mLockedSignal, aLocked ? 1 : 0);
    }
    if (reg(kDpaLock) != mLockedLanes)
    {
        mContext.timeline().record(now, mDpaSignal, mLockedLanes);
    }
    if (((before ^ status) & kAligned) != 0)
    {
        mContext.timeline().record(now, mAlignedSignal, aAligned ? 1 : 0);
    }
    // The host sees these registers as read-only, so only the model writes them, through write32.
    setReg(kStatus, status);
    setReg(kDpaLock, mLockedLanes);
}

}  // namespace emu
