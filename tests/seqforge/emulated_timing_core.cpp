// tcEmulatedTimingCore: register behaviour, access log and fault log of the emulated timing-generator core.
#include "tests/seqforge/emulated_timing_core.h"

#include <sys/mman.h>

#include <cerrno>

#include "seqforge/devmem_timing_core_window.h"
#include "tests/seqforge/timing_core_map.h"

namespace
{

namespace reg = timing_core_map;

// /dev/mem with the core's window as its only mapping: a shared read-write mapping of the core's page.
class tcCoreMemory : public emu::tcDeviceNode
{
public:
    explicit tcCoreMemory(tcEmulatedTimingCore& arCore)
        : mCore(arCore)
    {
    }
    // Each open hands out a file bound to this core; the open flags are not checked, so any
    // refusal comes from mmap.
    std::unique_ptr<emu::tcOpenFile> open(int /*aFlags*/) override { return std::make_unique<tcFile>(mCore); }
    // Unmapping is only logged as an eeUnmap access and reports success; the window memory stays
    // allocated.
    int unmap(void* /*apAddress*/, std::size_t /*aLength*/) override
    {
        mCore.unmapped();
        return 0;
    }

private:
    class tcFile : public emu::tcOpenFile
    {
    public:
        explicit tcFile(tcEmulatedTimingCore& arCore)
            : mCore(arCore)
        {
        }
        void* mmap(std::size_t aLength, int aProtection, int aFlags, std::uint64_t aOffset) override
        {
            // Only a shared mapping that is exactly readable and writable is accepted; anything
            // else fails with EINVAL before map looks at the offset and length.
            if ((aFlags & MAP_SHARED) == 0 || aProtection != (PROT_READ | PROT_WRITE))
            {
                errno = EINVAL;
                return nullptr;
            }
            return mCore.map(aLength, aOffset);
        }

    private:
        tcEmulatedTimingCore& mCore;
    };

    tcEmulatedTimingCore& mCore;
};

}  // namespace

// For example, a write of 5 to register 3 reads "W3=5" and a 10-microsecond sleep reads "wait 10";
// eeUnmap leaves the switch and gets "unmap".
std::string ToString(const tsBusAccess& aAccess)
{
    switch (aAccess.kind)
    {
    case tsBusAccess::eeRead:
        return "R" + std::to_string(aAccess.reg) + "=" + std::to_string(aAccess.value);
    case tsBusAccess::eeWrite:
        return "W" + std::to_string(aAccess.reg) + "=" + std::to_string(aAccess.value);
    case tsBusAccess::eeWait:
        return "wait " + std::to_string(aAccess.value);
    case tsBusAccess::eeUnmap:
        break;
    }
    return "unmap";
}

// The RAM starts zeroed, and register 7 answers its size until reportRamSize changes the reported
// value.
tcEmulatedTimingCore::tcEmulatedTimingCore(std::uint32_t aRamWords)
    : mRam(aRamWords),
      mReportedRamSize(aRamWords)
{
    addDevice("/dev/mem", std::make_unique<tcCoreMemory>(*this));
}

std::unique_ptr<tcTimingCoreWindow> tcEmulatedTimingCore::openWindow()
{
    return std::make_unique<tcDevMemTimingCoreWindow>(kAddress);
}

std::unique_ptr<tcTimingCoreWindow> tcEmulatedTimingCore::openUnusableWindow()
{
    // The ENOMEM failure is armed before the window is built, so it is the window's own mmap of
    // /dev/mem that is refused.
    failCall(emu::teCall::eeMmap, "/dev/mem", ENOMEM);
    return std::make_unique<tcDevMemTimingCoreWindow>(kAddress);
}

void* tcEmulatedTimingCore::map(std::size_t aLength, std::uint64_t aOffset)
{
    // Only the core's page is there, and only whole pages of it.
    if (aOffset != kAddress / kPageSize * kPageSize || aLength % kPageSize != 0 ||
        aLength < kAddress % kPageSize + reg::kRegisters * reg::kRegisterBytes)
    {
        errno = ENXIO;
        return nullptr;
    }
    // Each accepted mapping zeroes and reallocates the window memory, so pointers from an earlier
    // mapping no longer reach the registers.
    mWindowMemory.assign(aLength / sizeof(std::uint32_t), 0);
    return mWindowMemory.data();
}

std::uint32_t tcEmulatedTimingCore::registerOf(const volatile std::uint32_t* apRegister, const char* apAccess)
{
    // The first register sits at kAddress's offset within the mapped page, counted in 32-bit
    // words.
    const std::uint32_t* first = mWindowMemory.data() + kAddress % kPageSize / reg::kRegisterBytes;
    const auto* pointer = const_cast<const std::uint32_t*>(apRegister);
    // Before any mapping the window is empty, so every access is a fault; the kRegisters returned
    // lets callers tell a fault from a real index.
    if (mWindowMemory.empty() || pointer < first || pointer >= first + reg::kRegisters)
    {
        fault(std::string(apAccess) + " outside the core's registers");
        return reg::kRegisters;
    }
    return static_cast<std::uint32_t>(pointer - first);
}

std::uint32_t tcEmulatedTimingCore::readRegister(const volatile std::uint32_t* apRegister)
{
    const std::uint32_t index = registerOf(apRegister, "read");
    // A read outside the registers yields 0 and appears only among the faults, not in the access
    // log.
    return index < reg::kRegisters ? readCoreRegister(index) : 0;
}

void tcEmulatedTimingCore::writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue)
{
    const std::uint32_t index = registerOf(apRegister, "write");
    if (index < reg::kRegisters)
    {
        writeCoreRegister(index, aValue);
    }
}

int tcEmulatedTimingCore::usleep(useconds_t aMicroseconds)
{
    // The wait is logged before the base system sleeps, so it keeps its place among the register
    // accesses.
    log({tsBusAccess::eeWait, 0, static_cast<std::uint32_t>(aMicroseconds)});
    return emu::tcEmulatedSystem::usleep(aMicroseconds);
}

void tcEmulatedTimingCore::clearAccesses()
{
    mAccesses.clear();
    // Counts are cleared with the log so that count and accesses agree; faults are kept.
    mCounts = {};
}

void tcEmulatedTimingCore::log(tsBusAccess aAccess)
{
    mAccesses.push_back(aAccess);
    // Only reads and writes of registers 0 to 15 are counted; mCounts is indexed by eeRead and
    // eeWrite, which are 0 and 1.
    if ((aAccess.kind == tsBusAccess::eeRead || aAccess.kind == tsBusAccess::eeWrite) &&
        aAccess.reg < kCountedRegisters)
    {
        ++mCounts[aAccess.kind][aAccess.reg];
    }
}

size_t tcEmulatedTimingCore::count(tsBusAccess::teKind aKind, std::uint32_t aRegister) const
{
    const bool counted =
        (aKind == tsBusAccess::eeRead || aKind == tsBusAccess::eeWrite) && aRegister < kCountedRegisters;
    return counted ? mCounts[aKind][aRegister] : 0;
}

std::vector<std::uint32_t> tcEmulatedTimingCore::writesTo(std::uint32_t aRegister) const
{
    // Values come in the order the writes were logged since the last clearAccesses.
    std::vector<std::uint32_t> values;
    for (const tsBusAccess& access : mAccesses)
    {
        if (access.kind == tsBusAccess::eeWrite && access.reg == aRegister)
        {
            values.push_back(access.value);
        }
    }
    return values;
}

std::uint32_t tcEmulatedTimingCore::readCoreRegister(std::uint32_t aRegister)
{
    std::uint32_t value = 0;
    if (aRegister == reg::kRamData)
    {
        // A RAM data read moves the cursor one word on, so consecutive reads walk through the RAM.
        if (std::uint32_t* word = ramWordAtCursor("read"))
        {
            value = *word;
        }
    }
    else if (aRegister == reg::kRamSize)
    {
        value = mReportedRamSize;
    }
    else
    {
        // After the fault the read is still logged, with value 0.
        fault("read of write-only or unknown register " + std::to_string(aRegister));
    }
    log({tsBusAccess::eeRead, aRegister, value});
    return value;
}

void tcEmulatedTimingCore::writeCoreRegister(std::uint32_t aRegister, std::uint32_t aValue)
{
    // Logged before it is acted on, so a write to an unknown register shows both in accesses and
    // in faults.
    log({tsBusAccess::eeWrite, aRegister, aValue});
    switch (aRegister)
    {
    case reg::kRamAddress:
        // Setting the address only moves the cursor; nothing is checked until a data access uses
        // it.
        mCursor = aValue;
        break;
    case reg::kRamData:
        if (std::uint32_t* word = ramWordAtCursor("write"))
        {
            *word = aValue;
        }
        break;
    case reg::kControl:
    case reg::kReset:
    case reg::kJumpTable:
    case reg::kStrobe:
        break;
    default:
        fault("write of unknown register " + std::to_string(aRegister));
        break;
    }
}

std::uint32_t* tcEmulatedTimingCore::ramWordAtCursor(const char* apAccess)
{
    // The cursor advances even when the access fails: with 4 RAM words and the cursor at 4, the
    // access faults and the cursor becomes 5.
    const std::uint32_t address = mCursor++;
    if (address >= mRam.size())
    {
        fault(std::string("RAM ") + apAccess + " at " + std::to_string(address) + " beyond " +
              std::to_string(mRam.size()) + " words");
        return nullptr;
    }
    return &mRam[address];
}
