// emu::tcFrameControllerModel: the sensor link's frame controller, trained only by the real bring-up sequence.
#pragma once

#include "emulator/fpga_space.h"
#include "emulator/pwm_model.h"
#include "emulator/spi_sensor_model.h"

#include <cstdint>

namespace emu
{

// What the core does to a frame's stream, decoded from its registers.
struct tsFrameCut
{
    // Resolution (0x018), blank offset (0x01C), region origin (0x024).
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t verticalOffset = 0;
    std::uint32_t horizontalOffset = 0;
    std::uint32_t originY = 0;
    std::uint32_t originX = 0;
    // Bias subtract (0x040): level bits 10..0, enable bit 31.
    std::uint32_t biasLevel = 0;
    bool biasOn = false;
    // The link: the core enabled (else it takes no frame), aligned, and the lanes whose words arrive wrong:
    // inverted against the board's wiring, or not locked.
    bool enabled = false;
    bool linkUp = false;
    std::uint32_t invertedLanes = 0;
    std::uint32_t unlockedLanes = 0;
};

// After power-on and while the core is disabled the status shows the link unlocked, DPA-unlocked and unaligned.
// - PLL lock: the receiver's PLL follows the sensor's clock: it locks kPllLockUs after the sensor is powered, out
//   of reset and clocked, whatever the core does; the status shows it while the core is enabled.
// - DPA lock: the training sequence in its order: DPA hold of all lanes cleared, DPA reset of all lanes, then the
//   DPA FIFO reset of all lanes, then the DPA reset released, while the PLL is locked and the sensor streams (PWM
//   core running); the lanes lock after the DPA time. Any other order does not start training. Training stops,
//   and unheld lanes lose their lock, when the PLL unlocks, a lane goes into reset or the sensor stops streaming;
//   held lanes keep the lock they have, so lanes held before they locked stay unlocked.
// - Alignment: after the alignment time with every lane locked and held, the FIFO reset released and the lane
//   inversion matching the board's wiring; a FIFO reset released before every lane locked leaves the words
//   unaligned until the next training sequence.
// The fault setters change the times (kNever keeps a stage down) and restart that stage.
class tcFrameControllerModel : public tcFpgaModel
{
public:
    static constexpr std::uint64_t kBase = 0xFF212000;
    static constexpr std::uint32_t kAllLanes = 0x0FFFFFFF;
    static constexpr std::uint32_t kCoreId = 0x46430078;
    static constexpr std::uint32_t kCoreRevision = 0x00010002;
    static constexpr std::uint32_t kCoreCapabilities = 28;
    // The lanes whose polarity this board's routing inverts: the inversion mask that undoes them aligns.
    static constexpr std::uint32_t kDefaultWiring = 0x0200443A;
    // Stage times (judgements, no datasheet figure): an FPGA PLL locks within about a millisecond. DPA training
    // and word alignment take a few hundred bit times of the link, well under the virtual clock's microsecond:
    // the bring-up reads each one at once after starting it, and so does this model.
    static constexpr std::int64_t kPllLockUs = 1000;
    static constexpr std::int64_t kDpaLockUs = 0;
    static constexpr std::int64_t kAlignUs = 0;

    tcFrameControllerModel(tcFpgaSpace& aSpace, tcBoardContext& aContext, const tcSpiSensorModel& aSensor,
                           const tcPwmModel& aPwm);

    void setPllLockTime(std::int64_t aMicroseconds);
    void setDpaLockTime(std::int64_t aMicroseconds);
    // Lanes that never lock.
    void setStuckLanes(std::uint32_t aLanes);
    void setAlignTime(std::int64_t aMicroseconds);
    void setWiring(std::uint32_t aLanes) { mWiring = aLanes & kAllLanes; }
    std::uint32_t wiring() const { return mWiring; }

    tsFrameCut frameCut();

    const char* name() const override { return "frame controller"; }
    std::uint64_t base() const override { return kBase; }
    teAccess access(std::uint32_t aOffset) const override;
    void written(std::uint32_t aOffset, std::uint32_t aValue) override;
    void settle(std::int64_t aNowUs) override;
    std::int64_t nextChangeUs() const override;

private:
    // How far the training sequence has come before the DPA reset is released.
    enum class teTraining
    {
        eeIdle,
        eeLanesInReset,  // hold cleared, then every lane's DPA reset
        eeFifoInReset,   // then every lane's FIFO reset
    };

    void dpaResetWritten(std::uint32_t aLanes);
    void fifoResetWritten(std::uint32_t aLanes);
    std::uint32_t reg(std::uint32_t aOffset) { return mSpace.read32(kBase + aOffset); }
    void setReg(std::uint32_t aOffset, std::uint32_t aValue) { mSpace.write32(kBase + aOffset, aValue); }
    // Whether a stage that started at aSince has taken aDelay by aNowUs.
    static bool reached(std::int64_t aSince, std::int64_t aDelay, std::int64_t aNowUs);
    void publish(bool aLocked, bool aAligned);

    tcFpgaSpace& mSpace;
    tcBoardContext& mContext;
    const tcSpiSensorModel& mSensor;
    const tcPwmModel& mPwm;
    std::uint32_t mLockedSignal;
    std::uint32_t mDpaSignal;
    std::uint32_t mAlignedSignal;
    std::uint32_t mWiring = kDefaultWiring;
    std::int64_t mPllLockUs = kPllLockUs;
    std::int64_t mDpaLockUs = kDpaLockUs;
    std::int64_t mAlignUs = kAlignUs;
    std::uint32_t mStuckLanes = 0;
    std::int64_t mPllSince = kNever;
    teTraining mTraining = teTraining::eeIdle;
    bool mFifoReleasedEarly = false;
    std::int64_t mTrainingSince = kNever;
    std::uint32_t mLockedLanes = 0;
    std::int64_t mReadySince = kNever;
};

}  // namespace emu
