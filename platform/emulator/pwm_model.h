// emu::tcPwmModel: the frame-pacing PWM core counting periods on virtual time, and its UIO interrupt device.
#pragma once

#include "emulator/fpga_space.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace emu
{

// Duty, invert-pulse and enable take effect on the write; a period written while the core runs takes effect when
// the running period ends. Each period ends with the frame pulse of the duty length (active low with invert-pulse),
// so enabling the core pulses first one period later; the pulse ends with its period, where the interrupt comes. It
// is recorded on the timeline as FRAME_PULSE and driven into what the board wires to the core's output.
class tcPwmModel : public tcFpgaModel
{
public:
    static constexpr std::uint64_t kBase = 0xFF211000;

    tcPwmModel(tcFpgaSpace& aSpace, tcBoardContext& aContext, double aClockMHz);

    // What the frame pulse drives: each change of its level, at the time it happens.
    void connectOutput(std::function<void(int)> aInput) { mOutput = std::move(aInput); }

    const char* name() const override { return "PWM core"; }
    std::uint64_t base() const override { return kBase; }
    teAccess access(std::uint32_t aOffset) const override;
    // A line that is enabled while the interrupt is already up delivers it this long after the enable.
    static constexpr std::int64_t kDeliveryLatencyUs = 1;

    // Counts the period ends since the core was seen enabled; each sets the status when the core's interrupt is
    // enabled. The interrupt is a level, status AND enable: the UIO line delivers it when it is enabled, at a
    // period end at once, and when it comes up (or the line is enabled while it is up) kDeliveryLatencyUs later,
    // whatever the level does meanwhile.
    void settle(std::int64_t aNowUs) override;
    // A status write is posted: until the host reads a register of the core (or a microsecond passes) the
    // interrupt level still follows the status before the write.
    void written(std::uint32_t aOffset, std::uint32_t aValue) override;
    void readBack(std::uint32_t /*aOffset*/) override { mStatusPosted = false; }
    std::int64_t nextChangeUs() const override;
    // When the next interrupt will reach the UIO device, or -1 when none will.
    std::int64_t nextInterruptUs() const;

    // The UIO device: writing 1 or 0 enables or disables the interrupt line (the kernel disables it after each
    // interrupt); a read takes the interrupt count once an interrupt is pending.
    void enableLine(bool aEnable);
    bool pending() const { return mPending; }
    std::uint32_t takeCount();

    // For tests: period ends counted while enabled, and whether the core runs.
    std::uint64_t periods() const { return mPeriods; }
    bool running() const { return mRunning; }

private:
    double periodUs() const;
    // aEnds periods ended: counted, and the interrupt raised when it is enabled.
    void periodsEnded(std::uint32_t aControl, std::uint64_t aEnds);
    double dutyUs() const;
    // The start of period aIndex since the core started, in whole microseconds (rounded up).
    std::int64_t periodStartUs(std::uint64_t aIndex) const;
    // Where the frame pulse of period aIndex begins: its duty time before the period's end (rounded up).
    std::int64_t pulseStartUs(std::uint64_t aIndex) const;
    // Status AND enable, with a posted status write not yet landed.
    bool interruptLevel() const;
    void deliver();

    tcFpgaSpace& mSpace;
    tcBoardContext& mContext;
    std::uint32_t mPulseSignal;
    std::function<void(int)> mOutput;
    double mClockMHz;
    bool mRunning = false;
    std::int64_t mStartUs = 0;
    std::uint32_t mPeriodCycles = 0;
    std::uint32_t mDutyCycles = 0;
    std::uint64_t mPeriodsSinceStart = 0;
    std::uint64_t mPeriods = 0;
    int mPulseLevel = 0;
    bool mLineEnabled = false;
    bool mPending = false;
    std::uint32_t mCount = 0;
    std::int64_t mDeliveryUs = kNever;
    std::uint32_t mStatusSeen = 0;
    bool mStatusPosted = false;
    std::int64_t mStatusPostedUs = 0;
    std::uint32_t mStatusBeforePost = 0;
};

}  // namespace emu
