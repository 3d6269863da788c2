// tcEmulatedTimingCore: a RAM-backed model of the timing-generator core that logs every bus access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "timing_core_window.h"

struct tsBusAccess
{
    enum teKind
    {
        eeRead,
        eeWrite,
        eeWait,
        eeUnmap
    };
    teKind kind;
    uint32_t reg;    // 0 for eeWait and eeUnmap
    uint32_t value;  // value read or written, microseconds waited
    bool operator==(const tsBusAccess& aOther) const
    {
        return kind == aOther.kind && reg == aOther.reg && value == aOther.value;
    }
};

std::string ToString(const tsBusAccess& aAccess);

// The registers of timing_core_map: the RAM address and data registers move a cursor through the RAM, the RAM-size
// register answers the size; writes to the control, reset, jump-table and strobe registers are only logged. Anything a driver should never do is logged as a fault:
// a RAM access past the end, a read of a write-only register, an unknown register, any access through a window
// whose mapping failed.
class tcEmulatedTimingCore
{
public:
    explicit tcEmulatedTimingCore(uint32_t aRamWords);

    // A window onto this core; the core must outlive it. Its destruction is logged as eeUnmap.
    std::unique_ptr<tcTimingCoreWindow> openWindow();
    // A window whose mapping failed.
    std::unique_ptr<tcTimingCoreWindow> openUnusableWindow();

    // What register 7 answers, for a core whose register 7 reads something else than its RAM size.
    void reportRamSize(uint32_t aWords) { mReportedRamSize = aWords; }

    std::vector<uint32_t>& ram() { return mRam; }
    const std::vector<tsBusAccess>& accesses() const { return mAccesses; }
    void clearAccesses();
    // Reads or writes of one register since the last clearAccesses, counted as they happen.
    size_t count(tsBusAccess::teKind aKind, uint32_t aRegister) const;
    std::vector<uint32_t> writesTo(uint32_t aRegister) const;
    const std::vector<std::string>& faults() const { return mFaults; }

    // The bus side, for the windows.
    uint32_t read(uint32_t aRegister);
    void write(uint32_t aRegister, uint32_t aValue);
    void log(tsBusAccess aAccess);
    void fault(const std::string& aWhat) { mFaults.push_back(aWhat); }

private:
    static constexpr uint32_t kCountedRegisters = 16;

    uint32_t* ramWordAtCursor(const char* apAccess);

    std::vector<uint32_t> mRam;
    uint32_t mReportedRamSize;
    uint32_t mCursor = 0;
    std::vector<tsBusAccess> mAccesses;
    std::array<std::array<size_t, kCountedRegisters>, 2> mCounts{};  // reads, writes
    std::vector<std::string> mFaults;
};
