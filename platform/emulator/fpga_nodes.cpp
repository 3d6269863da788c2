// emu::tcUioNode and emu::tcMemNode: the FPGA's two device nodes, its interrupt and its register space.
#include "emulator/fpga_nodes.h"

#include <sys/mman.h>

#include <cstring>

namespace emu
{
namespace
{

class tcUioFile : public tcOpenFile
{
public:
    tcUioFile(tcPwmModel& aPwm, tcBoardContext& aContext)
        : mPwm(aPwm),
          mContext(aContext)
    {
    }

    ssize_t read(void* apBuffer, std::size_t aLength) override
    {
        // Only a whole 32-bit word can be read, the size of the interrupt count, so any other
        // length fails with EINVAL before the model is touched.
        if (aLength != sizeof(std::uint32_t))
        {
            return fail(EINVAL);
        }
        if (!mPwm.pending())
        {
            // A blocking read waits for the next interrupt.
            const std::int64_t next = mPwm.nextInterruptUs();
            // A negative next time means no interrupt is scheduled; waiting for one would never
            // end, so the read fails with EDEADLK instead of blocking.
            if (next < 0)
            {
                return fail(EDEADLK);
            }
            // The virtual clock jumps forward by exactly the gap to the next interrupt, so that
            // interrupt's time has been reached before the count is taken.
            mContext.advance(next - mContext.nowUs());
        }
        const std::uint32_t count = mPwm.takeCount();
        std::memcpy(apBuffer, &count, sizeof count);
        return sizeof count;
    }

    ssize_t write(const void* apBuffer, std::size_t aLength) override
    {
        std::uint32_t enable = 0;
        if (aLength != sizeof enable)
        {
            return fail(EINVAL);
        }
        std::memcpy(&enable, apBuffer, sizeof enable);
        // Any nonzero word enables the interrupt line and zero disables it; the value is otherwise
        // ignored.
        mPwm.enableLine(enable != 0);
        return sizeof enable;
    }

    int poll(pollfd& aDescriptor, int aTimeoutMs) override
    {
        aDescriptor.revents = 0;
        if (!mPwm.pending())
        {
            const std::int64_t next = mPwm.nextInterruptUs();
            const std::int64_t timeoutUs = std::int64_t{aTimeoutMs} * 1000;
            // The timeout is in milliseconds and the clock is in microseconds. For example, with a
            // 5 ms timeout (5000 us) and an interrupt 3000 us away, the clock moves 3000 us and
            // the descriptor reports ready. With an interrupt 7000 us away, the clock moves the
            // full 5000 us and poll returns 0. A negative timeout waits for any scheduled
            // interrupt.
            if (next >= 0 && (aTimeoutMs < 0 || next - mContext.nowUs() <= timeoutUs))
            {
                mContext.advance(next - mContext.nowUs());
            }
            else if (aTimeoutMs < 0)
            {
                return fail(EDEADLK);
            }
            else
            {
                mContext.advance(timeoutUs);
                return 0;
            }
        }
        // Readiness is reported only if the caller asked for POLLIN; other requested events are
        // never set.
        aDescriptor.revents = static_cast<short>(aDescriptor.events & POLLIN);
        return aDescriptor.revents != 0 ? 1 : 0;
    }

private:
    tcPwmModel& mPwm;
    tcBoardContext& mContext;
};

class tcMemFile : public tcOpenFile
{
public:
    explicit tcMemFile(tcFpgaSpace& aSpace)
        : mSpace(aSpace)
    {
    }

    void* mmap(std::size_t aLength, int aProtection, int aFlags, std::uint64_t aOffset) override
    {
        // Only shared mappings whose protection is limited to read and write are accepted;
        // MAP_PRIVATE or any other protection bit fails with EINVAL.
        if ((aFlags & MAP_SHARED) == 0 || (aProtection & ~(PROT_READ | PROT_WRITE)) != 0)
        {
            errno = EINVAL;
            return nullptr;
        }
        int error = 0;
        void* address = mSpace.map(aOffset, aLength, error);
        // The space reports why a mapping failed through its out-parameter, and that reason
        // becomes errno for the caller.
        if (address == nullptr)
        {
            errno = error;
        }
        return address;
    }

private:
    tcFpgaSpace& mSpace;
};

}  // namespace

// Each open returns a new file object over the node's shared PWM model and board context; the open
// flags are ignored.
std::unique_ptr<tcOpenFile> tcUioNode::open(int /*aFlags*/) { return std::make_unique<tcUioFile>(mPwm, mContext); }

std::unique_ptr<tcOpenFile> tcMemNode::open(int /*aFlags*/) { return std::make_unique<tcMemFile>(mSpace); }

}  // namespace emu
