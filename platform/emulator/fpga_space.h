// emu::tcFpgaSpace: the FPGA's physical address space as /dev/mem serves it, regions of modelled registers.
#pragma once

#include "emulator/board_context.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace emu
{

// A core with a register map. Its registers are memory in the core's region; the host's accesses come through
// the seam's register calls, are checked against access(), and a write is stored before written() reacts to it.
class tcFpgaModel : public tcTimedModel
{
public:
    enum class teAccess
    {
        eeNone,  // no register there: outside the core's window
        eeReadOnly,
        eeWriteOnly,  // a read answers 0
        eeReadWrite,
    };

    virtual const char* name() const = 0;
    virtual std::uint64_t base() const = 0;
    virtual teAccess access(std::uint32_t aOffset) const = 0;
    virtual void written(std::uint32_t /*aOffset*/, std::uint32_t /*aValue*/) {}
    // The host reads the register at aOffset: the writes before it have landed, and what the model puts in the
    // register now is what the read answers.
    virtual void readBack(std::uint32_t /*aOffset*/) {}
};

class tcFpgaSpace
{
public:
    struct tsMapping
    {
        std::uint64_t offset;
        std::size_t length;
        void* address;
    };

    tcFpgaSpace(std::size_t aPageSize, tcBoardContext& aContext);
    ~tcFpgaSpace();
    tcFpgaSpace(const tcFpgaSpace&) = delete;
    tcFpgaSpace& operator=(const tcFpgaSpace&) = delete;

    // What a region is: FPGA registers behind the bridge, or RAM that the FPGA reads (the bad-pixel map).
    enum class teKind
    {
        eeRegisters,
        eeRam,
    };

    // A zero-filled region of whole pages at a page-aligned physical base.
    void addRegion(std::uint64_t aBase, std::size_t aBytes, teKind aKind = teKind::eeRegisters);
    // A core model over a region it added; its accesses are checked from then on.
    void addModel(tcFpgaModel& aModel) { mModels.push_back(&aModel); }

    // A register by physical address, as the test sees it; throws std::out_of_range outside every region.
    volatile std::uint32_t& at(std::uint64_t aAddress);
    // The test face's whole-word accesses: no checks, no reaction, nothing recorded.
    std::uint32_t read32(std::uint64_t aAddress) { return __atomic_load_n(&at(aAddress), __ATOMIC_RELAXED); }
    void write32(std::uint64_t aAddress, std::uint32_t aValue)
    {
        __atomic_store_n(&at(aAddress), aValue, __ATOMIC_RELAXED);
    }

    // The host's accesses through a mapping: an access outside every mapping or outside a core's register map,
    // a write to a read-only register and a read of a write-only one, are violations and do not reach the register (a read answers 0); with
    // the bridge off a register access raises SIGBUS.
    // Every write is recorded on the timeline (FPGA_ADDRESS, FPGA_VALUE) and its core reacts at once.
    std::uint32_t hostRead(const volatile std::uint32_t* apRegister);
    void hostWrite(volatile std::uint32_t* apRegister, std::uint32_t aValue);

    // mmap of /dev/mem: the offset must be page-aligned and the range inside one region, and no page of it system
    // RAM; else nullptr and aError.
    void* map(std::uint64_t aOffset, std::size_t aLength, int& aError);

    // The kernel's view of physical memory: a range it owns as system RAM (no reserved-memory node with no-map set
    // it aside) is refused to /dev/mem with EPERM, as a kernel with strict /dev/mem does even for root.
    void addSystemRam(std::uint64_t aBase, std::uint64_t aBytes) { mSystemRam.push_back({aBase, aBytes, {}}); }
    // A range that a kernel driver has claimed (its node's reg, requested by the driver): refused to /dev/mem with
    // EPERM, as a kernel with CONFIG_IO_STRICT_DEVMEM does even for root. aName is its /proc/iomem entry.
    void addClaimedRange(std::uint64_t aBase, std::uint64_t aBytes, const std::string& aName)
    {
        mClaimed.push_back({aBase, aBytes, aName});
    }
    // The kernel's /proc/iomem over these ranges: "start-end : name", system RAM as "System RAM".
    std::string iomem() const;
    // The bridge from the processor to the FPGA: while it is off (or the FPGA unconfigured) an access to a
    // register region raises SIGBUS in the accessing thread, as the bus error of the real board does.
    void setBridge(bool aOn) { mBridgeOn = aOn; }
    bool bridge() const { return mBridgeOn; }
    // The host's write barrier: RAM the calling thread wrote before it reaches the FPGA before any register write
    // after it. A register write that follows the same thread's RAM writes with no barrier between is a violation
    // (the core may read stale RAM). Only the writing thread's own register writes count: a barrier orders the
    // stores of the processor that issues it, and another thread's register write, on its own processor, is
    // ordered after these RAM writes by nothing this thread does (a context switch drains the store buffer, so a
    // thread that moves to another processor keeps its own order).
    void writeBarrier() { mRamUnordered.erase(std::this_thread::get_id()); }
    // munmap: only exactly a range that map gave; 0 or an errno value.
    int unmap(void* apAddress, std::size_t aLength);
    const std::vector<tsMapping>& mappings() const { return mMappings; }
    // Every mapping ever made, in order, also those since unmapped.
    const std::vector<tsMapping>& mapCalls() const { return mMapCalls; }

private:
    struct tsRegion
    {
        std::uint64_t base;
        std::size_t bytes;
        std::uint8_t* memory;
        teKind kind;
    };
    struct tsRange
    {
        std::uint64_t base;
        std::uint64_t bytes;
        std::string name;
    };
    tsRegion* region(std::uint64_t aAddress, std::size_t aLength);
    // The physical address behind a host pointer and the model of its core (nullptr for plain memory); false
    // with a violation recorded when the access may not happen.
    bool checked(const volatile std::uint32_t* apRegister, bool aWrite, std::uint64_t& aAddress, tcFpgaModel*& apModel);
    // The kind of region that holds a mapped address; a register access with the bridge off raises SIGBUS here.
    teKind reached(std::uint64_t aAddress);

    std::size_t mPageSize;
    tcBoardContext& mContext;
    std::uint32_t mWriteSignal;
    std::uint32_t mAddressSignal;
    std::uint32_t mValueSignal;
    std::vector<tsRegion> mRegions;
    std::vector<tcFpgaModel*> mModels;
    std::vector<tsMapping> mMappings;
    std::vector<tsMapping> mMapCalls;
    std::vector<tsRange> mSystemRam;
    std::vector<tsRange> mClaimed;
    bool mBridgeOn = true;
    // Threads with RAM writes since their last barrier.
    std::set<std::thread::id> mRamUnordered;
};

}  // namespace emu
