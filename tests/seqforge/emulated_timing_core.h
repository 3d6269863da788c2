// tcEmulatedTimingCore: a RAM-backed model of the timing-generator core behind an emulated /dev/mem, logging every bus access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/emulated_system.h"
#include "seqforge/timing_core_window.h"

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
    std::uint32_t reg;    // 0 for eeWait and eeUnmap
    std::uint32_t value;  // value read or written, microseconds waited
    bool operator==(const tsBusAccess& aOther) const
    {
        return kind == aOther.kind && reg == aOther.reg && value == aOther.value;
    }
};

std::string ToString(const tsBusAccess& aAccess);

// The timing-generator core behind the emulated system's "/dev/mem" at kAddress, installed as the process's seam
// while it lives, so that a driver reaches it the way it reaches the board's core: through tcDevMemTimingCoreWindow,
// tcCoreWindow and the seam. The registers of timing_core_map: the RAM address and data registers move a cursor
// through the RAM, the RAM-size register answers the size; writes to the control, reset, jump-table and strobe
// registers are only logged, and so are the seam's sleeps (waits) and the unmapping of the window. Anything a
// driver should never do is logged as a fault: a RAM access past the end, a read of a write-only register, an
// unknown register, an access outside the core's registers.
class tcEmulatedTimingCore : public emu::tcEmulatedSystem
{
public:
    static constexpr std::uint32_t kAddress = 0x43C10000;

    explicit tcEmulatedTimingCore(std::uint32_t aRamWords);

    // A window onto this core at kAddress, mapped through the seam; the core must outlive it.
    std::unique_ptr<tcTimingCoreWindow> openWindow();
    // A window whose mapping the seam refused with ENOMEM; it says so on stderr (kUnusableMessage), as on the board.
    std::unique_ptr<tcTimingCoreWindow> openUnusableWindow();
    static constexpr const char* kUnusableMessage =
        "mmap: Cannot allocate memory\ntcCoreWindow: 0x43c10000, 4096 bytes of /dev/mem not mapped\n";

    // What register 7 answers, for a core whose register 7 reads something else than its RAM size.
    void reportRamSize(std::uint32_t aWords) { mReportedRamSize = aWords; }

    std::vector<std::uint32_t>& ram() { return mRam; }
    const std::vector<tsBusAccess>& accesses() const { return mAccesses; }
    void clearAccesses();
    // Reads or writes of one register since the last clearAccesses, counted as they happen.
    size_t count(tsBusAccess::teKind aKind, std::uint32_t aRegister) const;
    std::vector<std::uint32_t> writesTo(std::uint32_t aRegister) const;
    const std::vector<std::string>& faults() const { return mFaults; }

    // The bus side, through the seam.
    std::uint32_t readRegister(const volatile std::uint32_t* apRegister) override;
    void writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue) override;
    int usleep(useconds_t aMicroseconds) override;

    // The /dev/mem side: the memory behind the core's page-aligned window, and its unmapping.
    void* map(std::size_t aLength, std::uint64_t aOffset);
    void unmapped() { log({tsBusAccess::eeUnmap, 0, 0}); }

private:
    static constexpr std::uint32_t kCountedRegisters = 16;

    std::uint32_t readCoreRegister(std::uint32_t aRegister);
    void writeCoreRegister(std::uint32_t aRegister, std::uint32_t aValue);
    // The register index of a host access, or kRegisters with a fault logged outside the core's registers.
    std::uint32_t registerOf(const volatile std::uint32_t* apRegister, const char* apAccess);
    void log(tsBusAccess aAccess);
    void fault(const std::string& aWhat) { mFaults.push_back(aWhat); }
    std::uint32_t* ramWordAtCursor(const char* apAccess);

    std::vector<std::uint32_t> mRam;
    std::uint32_t mReportedRamSize;
    std::uint32_t mCursor = 0;
    std::vector<std::uint32_t> mWindowMemory;  // the mapped pages; the core's registers from kAddress's page offset
    std::vector<tsBusAccess> mAccesses;
    std::array<std::array<size_t, kCountedRegisters>, 2> mCounts{};  // reads, writes
    std::vector<std::string> mFaults;
    platform::tcInstalledSystem mInstalled{*this};
};
