// tcEmulatedTimingCore: register behaviour, access log and fault log of the emulated timing-generator core.
#include "emulated_timing_core.h"

#include "timing_core_map.h"

namespace
{

namespace reg = timing_core_map;

class tcEmulatedWindow final : public tcTimingCoreWindow
{
public:
    tcEmulatedWindow(tcEmulatedTimingCore& arCore, bool aUsable)
        : mCore(arCore),
          mUsable(aUsable)
    {
    }
    ~tcEmulatedWindow() override
    {
        if (mUsable)
        {
            mCore.log({tsBusAccess::eeUnmap, 0, 0});
        }
    }
    tcEmulatedWindow(const tcEmulatedWindow&) = delete;
    tcEmulatedWindow& operator=(const tcEmulatedWindow&) = delete;

    bool usable() const override { return mUsable; }
    uint32_t read(uint32_t aRegister) override
    {
        refuseIfUnmapped("read", aRegister);
        return mCore.read(aRegister);
    }
    void write(uint32_t aRegister, uint32_t aValue) override
    {
        refuseIfUnmapped("write", aRegister);
        mCore.write(aRegister, aValue);
    }
    void wait(uint32_t aMicroseconds) override { mCore.log({tsBusAccess::eeWait, 0, aMicroseconds}); }

private:
    void refuseIfUnmapped(const char* apAccess, uint32_t aRegister)
    {
        if (!mUsable)
        {
            mCore.fault(std::string(apAccess) + " of register " + std::to_string(aRegister) +
                        " through an unmapped window");
        }
    }

    tcEmulatedTimingCore& mCore;
    bool mUsable;
};

}  // namespace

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

tcEmulatedTimingCore::tcEmulatedTimingCore(uint32_t aRamWords)
    : mRam(aRamWords),
      mReportedRamSize(aRamWords)
{
}

std::unique_ptr<tcTimingCoreWindow> tcEmulatedTimingCore::openWindow()
{
    return std::make_unique<tcEmulatedWindow>(*this, true);
}

std::unique_ptr<tcTimingCoreWindow> tcEmulatedTimingCore::openUnusableWindow()
{
    return std::make_unique<tcEmulatedWindow>(*this, false);
}

void tcEmulatedTimingCore::clearAccesses()
{
    mAccesses.clear();
    mCounts = {};
}

void tcEmulatedTimingCore::log(tsBusAccess aAccess)
{
    mAccesses.push_back(aAccess);
    if ((aAccess.kind == tsBusAccess::eeRead || aAccess.kind == tsBusAccess::eeWrite) &&
        aAccess.reg < kCountedRegisters)
    {
        ++mCounts[aAccess.kind][aAccess.reg];
    }
}

size_t tcEmulatedTimingCore::count(tsBusAccess::teKind aKind, uint32_t aRegister) const
{
    const bool counted =
        (aKind == tsBusAccess::eeRead || aKind == tsBusAccess::eeWrite) && aRegister < kCountedRegisters;
    return counted ? mCounts[aKind][aRegister] : 0;
}

std::vector<uint32_t> tcEmulatedTimingCore::writesTo(uint32_t aRegister) const
{
    std::vector<uint32_t> values;
    for (const tsBusAccess& access : mAccesses)
    {
        if (access.kind == tsBusAccess::eeWrite && access.reg == aRegister)
        {
            values.push_back(access.value);
        }
    }
    return values;
}

uint32_t tcEmulatedTimingCore::read(uint32_t aRegister)
{
    uint32_t value = 0;
    if (aRegister == reg::kRamData)
    {
        if (uint32_t* word = ramWordAtCursor("read"))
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
        fault("read of write-only or unknown register " + std::to_string(aRegister));
    }
    log({tsBusAccess::eeRead, aRegister, value});
    return value;
}

void tcEmulatedTimingCore::write(uint32_t aRegister, uint32_t aValue)
{
    log({tsBusAccess::eeWrite, aRegister, aValue});
    switch (aRegister)
    {
    case reg::kRamAddress:
        mCursor = aValue;
        break;
    case reg::kRamData:
        if (uint32_t* word = ramWordAtCursor("write"))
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

uint32_t* tcEmulatedTimingCore::ramWordAtCursor(const char* apAccess)
{
    const uint32_t address = mCursor++;
    if (address >= mRam.size())
    {
        fault(std::string("RAM ") + apAccess + " at " + std::to_string(address) + " beyond " +
              std::to_string(mRam.size()) + " words");
        return nullptr;
    }
    return &mRam[address];
}
