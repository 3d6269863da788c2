// tcCanon120FrameCtrl::enableCore: enabling the core and training the sensor link (PLL, DPA, word alignment).
#include "fpga/canon120_frame_ctrl.h"

#include "fpga/frame_ctrl_registers.h"
#include "logsink/log.h"
#include "sys/system.h"

#include <chrono>

namespace RozEdarur
{

namespace reg = frame_ctrl;

namespace
{

LOG_DEFINE_CATEGORY(Link)

// Polling of the link stages: the PLL and the word alignment are checked every 100 ms, DPA lock every 10 ms,
// each at most 200 times, as the core's bring-up procedure prescribes.
constexpr std::chrono::microseconds kPllPoll{100000};
constexpr std::chrono::microseconds kDpaPoll{10000};
constexpr std::chrono::microseconds kAlignPoll{100000};
constexpr int kMaxTries = 200;

// Reads until the value read is done or kMaxTries waits of aPoll have passed, reporting each wait (with the
// value that made it and the waits so far) before taking it; answers the last value read.
template <typename tRead, typename tDone, typename tReportWait>
auto readPollTimeout(platform::tcSystem& aSystem, tRead aRead, tDone aDone, std::chrono::microseconds aPoll,
                     tReportWait aReportWait)
{
    auto value = aRead();
    for (int tries = 0; !aDone(value) && tries < kMaxTries; ++tries)
    {
        aReportWait(value, tries);
        platform::sleepFor(aSystem, aPoll);
        value = aRead();
    }
    return value;
}

}  // namespace

tsFpgaResult tcCanon120FrameCtrl::enableCore(bool aEnable)
{
    const std::uint32_t control = mWindow.read(reg::kControl);
    if (!aEnable)
    {
        mWindow.write(reg::kControl, control & ~reg::kCoreEnable);
        return tsFpgaResult::done();
    }
    mWindow.write(reg::kControl, control | reg::kCoreEnable);
    if (!lockPll())
    {
        return {tsFpgaResult::eePllNotLocked, 0};
    }
    if (!lockDpa())
    {
        return {tsFpgaResult::eeDpaNotLocked, 0};
    }
    return alignWords() ? tsFpgaResult::done() : tsFpgaResult{tsFpgaResult::eeWordsNotAligned, 0};
}

bool tcCanon120FrameCtrl::lockPll()
{
    const bool locked = readPollTimeout(
        mSystem, [this] { return readStatus().locked; }, [](bool aLocked) { return aLocked; }, kPllPoll,
        [](bool, int aTries)
        {
            LOG(Link, Info) << "Locked " << 0 << '\n';
            LOG(Link, Info) << " tries: " << aTries << '\n';
        });
    LOG(Link, Info) << " Locked " << locked << '\n';
    if (!locked)
    {
        LOG(Link, Error) << "PLL failed to lock\n";
    }
    return locked;
}

bool tcCanon120FrameCtrl::lockDpa()
{
    setDPAHold(0);
    setDPAReset(reg::kAllLanes);
    setDPAFifoReset(reg::kAllLanes);
    setDPAReset(0);
    const unsigned lock = readPollTimeout(
        mSystem, [this] { return readDPALock(); }, [](unsigned aLock) { return aLock == reg::kAllLanes; }, kDpaPoll,
        [](unsigned aLock, int aTries)
        { LOG(Link, Info) << "DPA Lock: " << std::hex << aLock << std::dec << " tries: " << aTries << '\n'; });
    LOG(Link, Info) << "DPA Lock: " << std::hex << lock << '\n';
    if (lock != reg::kAllLanes)
    {
        LOG(Link, Error) << "DPA failed to lock\n";
        return false;
    }
    setDPAFifoReset(0);
    setDPAHold(lock);
    return true;
}

bool tcCanon120FrameCtrl::alignWords()
{
    const bool aligned = readPollTimeout(
        mSystem, [this] { return readStatus().aligned; }, [](bool aAligned) { return aAligned; }, kAlignPoll,
        [](bool, int aTries) { LOG(Link, Info) << "Deserializer Status:   Not Aligned tries: " << aTries << '\n'; });
    LOG(Link, Info) << " Aligned " << aligned << '\n';
    if (!aligned)
    {
        LOG(Link, Error) << "Not Aligned\n";
    }
    return aligned;
}

}  // namespace RozEdarur
