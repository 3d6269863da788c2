// emu::tcFpgaSpace: regions are page-aligned heap blocks, so a mapping is a pointer into one of them.
#include "emulator/fpga_space.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace emu
{

// Three timeline signals are registered once per space, all starting at 0: a one-bit write strobe
// plus 32-bit address and value signals that hostWrite records with each write.
tcFpgaSpace::tcFpgaSpace(std::size_t aPageSize, tcBoardContext& aContext)
    : mPageSize(aPageSize),
      mContext(aContext),
      mWriteSignal(aContext.timeline().addSignal("FPGA_WRITE", 1, 0)),
      mAddressSignal(aContext.timeline().addSignal("FPGA_ADDRESS", 32, 0)),
      mValueSignal(aContext.timeline().addSignal("FPGA_VALUE", 32, 0))
{
}

// Each region owns a block from posix_memalign, which is released with free; copying is deleted so
// each block is freed exactly once.
tcFpgaSpace::~tcFpgaSpace()
{
    for (tsRegion& region : mRegions)
    {
        std::free(region.memory);
    }
}

void tcFpgaSpace::addRegion(std::uint64_t aBase, std::size_t aBytes, teKind aKind)
{
    // The size is rounded up to whole pages. For example, with 4096-byte pages, 5000 bytes becomes
    // 8192 and 4096 stays 4096.
    const std::size_t bytes = (aBytes + mPageSize - 1) / mPageSize * mPageSize;
    void* memory = nullptr;
    // The alignment test runs first, so a misaligned base throws without allocating anything.
    if (aBase % mPageSize != 0 || posix_memalign(&memory, mPageSize, bytes) != 0)
    {
        throw std::invalid_argument("FPGA region not page-aligned or not allocatable");
    }
    // Zero-filling gives every register and RAM word an initial value of 0.
    std::memset(memory, 0, bytes);
    mRegions.push_back({aBase, bytes, static_cast<std::uint8_t*>(memory), aKind});
}

tcFpgaSpace::tsRegion* tcFpgaSpace::region(std::uint64_t aAddress, std::size_t aLength)
{
    for (tsRegion& candidate : mRegions)
    {
        // Containment is tested without computing aAddress + aLength, so it cannot overflow. The
        // length is checked against the region size first, so bytes - aLength cannot wrap. For
        // example, with a region at 0x1000 of 0x1000 bytes, a 4-byte access at 0x1FFC gives offset
        // 0xFFC <= 0xFFC and fits, while 0x1FFD is refused.
        if (aAddress >= candidate.base && aLength <= candidate.bytes &&
            aAddress - candidate.base <= candidate.bytes - aLength)
        {
            return &candidate;
        }
    }
    return nullptr;
}

volatile std::uint32_t& tcFpgaSpace::at(std::uint64_t aAddress)
{
    tsRegion* found = region(aAddress, sizeof(std::uint32_t));
    // Besides lying inside a region, the address must be word-aligned.
    if (found == nullptr || aAddress % sizeof(std::uint32_t) != 0)
    {
        throw std::out_of_range("no FPGA register at this address");
    }
    return *reinterpret_cast<volatile std::uint32_t*>(reinterpret_cast<std::uintptr_t>(found->memory) +
                                                      (aAddress - found->base));
}

bool tcFpgaSpace::checked(const volatile std::uint32_t* apRegister, bool aWrite, std::uint64_t& aAddress,
                          tcFpgaModel*& apModel)
{
    const auto pointer = reinterpret_cast<std::uintptr_t>(apRegister);
    const tsMapping* mapping = nullptr;
    // The test pointer - start <= length - 4 requires the whole word to lie inside the mapping.
    // Mappings that overlap point into the same region memory, so any matching mapping yields the
    // same physical address; the last match is kept.
    for (const tsMapping& candidate : mMappings)
    {
        const auto start = reinterpret_cast<std::uintptr_t>(candidate.address);
        if (pointer >= start && pointer - start <= candidate.length - sizeof(std::uint32_t))
        {
            mapping = &candidate;
        }
    }
    if (mapping == nullptr || pointer % sizeof(std::uint32_t) != 0)
    {
        mContext.violation(std::string(aWrite ? "write" : "read") + " outside every mapping of /dev/mem");
        return false;
    }
    // The physical address is the mapping's /dev/mem offset plus the pointer's distance from the
    // mapping's start.
    aAddress = mapping->offset + (pointer - reinterpret_cast<std::uintptr_t>(mapping->address));
    apModel = nullptr;
    for (tcFpgaModel* model : mModels)
    {
        // A model claims one page from its base; if several match, the last one added wins.
        if (aAddress >= model->base() && aAddress - model->base() < mPageSize)
        {
            apModel = model;
        }
    }
    if (apModel == nullptr)
    {
        // An address with no model, such as a RAM region, is plain memory and passes without a
        // register-map check.
        return true;
    }
    const auto offset = static_cast<std::uint32_t>(aAddress - apModel->base());
    const tcFpgaModel::teAccess access = apModel->access(offset);
    const bool refused = access == tcFpgaModel::teAccess::eeNone ||
                         (aWrite && access == tcFpgaModel::teAccess::eeReadOnly) ||
                         (!aWrite && access == tcFpgaModel::teAccess::eeWriteOnly);
    if (refused)
    {
        std::ostringstream text;
        text << (aWrite ? "write to " : "read of ") << apModel->name() << " offset 0x" << std::hex << offset
             << (access == tcFpgaModel::teAccess::eeNone ? ", outside its register map"
                 : aWrite                                ? ", a read-only register"
                                                         : ", a write-only register");
        mContext.violation(text.str());
    }
    return !refused;
}

tcFpgaSpace::teKind tcFpgaSpace::reached(std::uint64_t aAddress)
{
    // The lookup cannot miss: checked() found the address inside a mapping, and map only hands out
    // ranges that lie inside one region.
    const teKind kind = region(aAddress, sizeof(std::uint32_t))->kind;
    // This runs only after checked() has passed, so an illegal access is recorded as a violation
    // rather than as a bus error; RAM regions answer even with the bridge off.
    if (kind == teKind::eeRegisters && !mBridgeOn)
    {
        // The bus error of an access that no slave answers.
        std::raise(SIGBUS);
    }
    return kind;
}

std::uint32_t tcFpgaSpace::hostRead(const volatile std::uint32_t* apRegister)
{
    std::uint64_t address = 0;
    tcFpgaModel* model = nullptr;
    if (!checked(apRegister, false, address, model))
    {
        // A refused read never loads memory and answers 0.
        return 0;
    }
    // The call is made only for its possible SIGBUS; the region kind is not needed for a read.
    reached(address);
    if (model != nullptr)
    {
        // readBack runs before the load, so whatever the model stores in the register now is the
        // value this read returns.
        model->readBack(static_cast<std::uint32_t>(address - model->base()));
    }
    return __atomic_load_n(apRegister, __ATOMIC_RELAXED);
}

void tcFpgaSpace::hostWrite(volatile std::uint32_t* apRegister, std::uint32_t aValue)
{
    std::uint64_t address = 0;
    tcFpgaModel* model = nullptr;
    if (!checked(apRegister, true, address, model))
    {
        return;
    }
    // A RAM write marks the calling thread. A later register write by that thread erases the mark
    // and records one violation, so each missing barrier is reported once. The write itself still
    // goes ahead.
    if (reached(address) == teKind::eeRam)
    {
        mRamUnordered.insert(std::this_thread::get_id());
    }
    else if (mRamUnordered.erase(std::this_thread::get_id()) != 0)
    {
        std::ostringstream text;
        text << "register write to 0x" << std::hex << address
             << " after RAM writes with no write barrier between: the FPGA may read the RAM before they land";
        mContext.violation(text.str());
    }
    // The value is stored before it is recorded and before written() runs, so the model sees the
    // new value in memory; settle then lets the timed models react at the current time.
    __atomic_store_n(apRegister, aValue, __ATOMIC_RELAXED);
    mContext.timeline().recordEvent(mContext.nowUs(), mWriteSignal,
                                    {{mAddressSignal, address}, {mValueSignal, aValue}});
    if (model != nullptr)
    {
        model->written(static_cast<std::uint32_t>(address - model->base()), aValue);
    }
    mContext.settle();
}

void* tcFpgaSpace::map(std::uint64_t aOffset, std::size_t aLength, int& aError)
{
    // A zero length or a misaligned offset gives EINVAL before a missing region gives ENXIO.
    tsRegion* found = aLength == 0 ? nullptr : region(aOffset, aLength);
    if (aOffset % mPageSize != 0 || aLength == 0)
    {
        aError = EINVAL;
        return nullptr;
    }
    if (found == nullptr)
    {
        aError = ENXIO;
        return nullptr;
    }
    // The overlap test uses half-open ranges. For a claimed range at 0x1000 of 0x1000 bytes, a
    // request at 0x2000 is allowed (0x2000 < 0x2000 is false), but a request at 0x1800 is refused
    // with EPERM.
    for (const std::vector<tsRange>* refused : {&mSystemRam, &mClaimed})
    {
        for (const tsRange& range : *refused)
        {
            if (aOffset < range.base + range.bytes && range.base < aOffset + aLength)
            {
                aError = EPERM;
                return nullptr;
            }
        }
    }
    // The mapping is a pointer into the region's own block, so host stores land in the same memory
    // that at(), read32 and the models use.
    void* address = found->memory + (aOffset - found->base);
    mMappings.push_back({aOffset, aLength, address});
    // mMapCalls keeps a copy of every mapping, so the history survives a later unmap.
    mMapCalls.push_back(mMappings.back());
    return address;
}

std::string tcFpgaSpace::iomem() const
{
    std::ostringstream text;
    // Addresses are printed in lowercase hex, zero-padded to 8 digits, with an inclusive end. For
    // example, base 0x1000 with 0x1000 bytes prints "00001000-00001fff". System RAM ranges come
    // first, then the claimed ranges in the order they were added.
    text << std::hex << std::setfill('0');
    for (const std::vector<tsRange>* ranges : {&mSystemRam, &mClaimed})
    {
        for (const tsRange& range : *ranges)
        {
            text << std::setw(8) << range.base << '-' << std::setw(8) << range.base + range.bytes - 1 << " : "
                 << (ranges == &mSystemRam ? "System RAM" : range.name) << '\n';
        }
    }
    return text.str();
}

int tcFpgaSpace::unmap(void* apAddress, std::size_t aLength)
{
    // Only an exact match of address and length unmaps; a partial unmap fails. Each call erases
    // one matching entry, so duplicate mappings need one unmap each.
    for (auto mapping = mMappings.begin(); mapping != mMappings.end(); ++mapping)
    {
        if (mapping->address == apAddress && mapping->length == aLength)
        {
            mMappings.erase(mapping);
            return 0;
        }
    }
    // The failure is returned as an errno value and errno itself is not set.
    return EINVAL;
}

}  // namespace emu
