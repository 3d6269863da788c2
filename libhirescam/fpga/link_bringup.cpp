// tcCanon120FrameCtrl::enableCore: enabling the core and training the sensor link (PLL, DPA, word alignment).
#include "canon120_frame_ctrl.h"

#include "frame_ctrl_registers.h"
#include "system.h"

#include <cerrno>
#include <ctime>
#include <iostream>

namespace reg = frame_ctrl;

namespace
{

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
    if (lockPll() != 0)
    {
        return -1;
    }
    if (lockDpa() != 0)
    {
        return -2;
    }
    return alignWords();
}

int tcCanon120FrameCtrl::lockPll()
{
    bool locked = readStatus().locked;
    for (int tries = 0; !locked && tries < kMaxTries;)
    {
        std::cout << "Locked " << 0 << std::endl;
        std::cout << " tries: " << tries << std::endl;
        sleepNs(kPllPollNs);
        ++tries;
        locked = readStatus().locked;
    }
    std::cout << " Locked " << locked << std::endl;
    if (!locked)
    {
        std::cerr << "PLL failed to lock" << std::endl;
        return -1;
    }
    return 0;
}

int tcCanon120FrameCtrl::lockDpa()
{
    setDPAHold(0);
    setDPAReset(reg::kAllLanes);
    setDPAFifoReset(reg::kAllLanes);
    setDPAReset(0);
    unsigned lock = readDPALock();
    for (int tries = 0; lock != reg::kAllLanes && tries < kMaxTries;)
    {
        std::cout << "DPA Lock: " << std::hex << lock << std::dec << " tries: " << tries << std::endl;
        sleepNs(kDpaPollNs);
        ++tries;
        lock = readDPALock();
    }
    std::cout << "DPA Lock: " << std::hex << lock << std::dec << std::endl;
    if (lock != reg::kAllLanes)
    {
        std::cerr << "DPA failed to lock" << std::endl;
        return -2;
    }
    setDPAFifoReset(0);
    setDPAHold(lock);
    return 0;
}

int tcCanon120FrameCtrl::alignWords()
{
    bool aligned = readStatus().aligned;
    for (int tries = 0; !aligned && tries < kMaxTries;)
    {
        std::cout << "Deserializer Status:   "
                  << "Not Aligned"
                  << " tries: " << tries << std::endl;
        sleepNs(kAlignPollNs);
        ++tries;
        aligned = readStatus().aligned;
    }
    std::cout << " Aligned " << aligned << std::endl;
    if (!aligned)
    {
        std::cerr << "Not Aligned" << std::endl;
        return -1;
    }
    return 0;
}
