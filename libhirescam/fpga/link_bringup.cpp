// tcCanon120FrameCtrl::enableCore: enabling the core and training the sensor link (PLL, DPA, word alignment).
#include "fpga/canon120_frame_ctrl.h"

#include "fpga/frame_ctrl_registers.h"
#include "logsink/log.h"
#include "sys/system.h"

#include <cerrno>
#include <ctime>

namespace reg = frame_ctrl;

namespace
{

LOG_DEFINE_CATEGORY(Link)

// Polling of the link stages: the PLL and the word alignment are checked every 100 ms, DPA lock every 10 ms,
// each at most 200 times, as the core's bring-up procedure prescribes.
constexpr long kPllPollNs = 100L * 1000 * 1000;
constexpr long kDpaPollNs = 10L * 1000 * 1000;
constexpr long kAlignPollNs = 100L * 1000 * 1000;
constexpr int kMaxTries = 200;

// Sleeps the whole time, resuming with what is left when a signal interrupts.
void sleepNs(long aNanoseconds)
{
    timespec request{0, aNanoseconds};
    timespec remaining{};
    while (platform::sys().nanosleep(&request, &remaining) != 0 && errno == EINTR)
    {
        request = remaining;
    }
}

// Reads until the value read is done or kMaxTries waits of aPollNs have passed, reporting each wait (with the
// value that made it and the waits so far) before taking it; answers the last value read.
template <typename tRead, typename tDone, typename tReportWait>
auto readPollTimeout(tRead aRead, tDone aDone, long aPollNs, tReportWait aReportWait)
{
    auto value = aRead();
    for (int tries = 0; !aDone(value) && tries < kMaxTries; ++tries)
    {
        aReportWait(value, tries);
        sleepNs(aPollNs);
        value = aRead();
    }
    return value;
}

}  // namespace

int tcCanon120FrameCtrl::enableCore(bool aEnable)
{
    const std::uint32_t control = mWindow.read(reg::kControl);
    if (!aEnable)
    {
        mWindow.write(reg::kControl, control & ~reg::kCoreEnable);
        return 0;
    }
    mWindow.write(reg::kControl, control | reg::kCoreEnable);
    if (!lockPll())
    {
        return kPllNotLocked;
    }
    if (!lockDpa())
    {
        return kDpaNotLocked;
    }
    return alignWords() ? kLinkUp : kWordsNotAligned;
}

bool tcCanon120FrameCtrl::lockPll()
{
    const bool locked =
        readPollTimeout([this] { return readStatus().locked; }, [](bool aLocked) { return aLocked; }, kPllPollNs,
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
        [this] { return readDPALock(); }, [](unsigned aLock) { return aLock == reg::kAllLanes; }, kDpaPollNs,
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
        [this] { return readStatus().aligned; }, [](bool aAligned) { return aAligned; }, kAlignPollNs,
        [](bool, int aTries) { LOG(Link, Info) << "Deserializer Status:   Not Aligned tries: " << aTries << '\n'; });
    LOG(Link, Info) << " Aligned " << aligned << '\n';
    if (!aligned)
    {
        LOG(Link, Error) << "Not Aligned\n";
    }
    return aligned;
}
