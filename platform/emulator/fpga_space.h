// emu::tcFpgaSpace: the FPGA's physical address space as /dev/mem serves it, regions of modelled registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace emu
{

// A core model whose registers are plain memory that the host reads and writes through its mapping; the model
// reacts in settle(), which the board runs whenever virtual time moves (sleeps, UIO polls and reads).
class tcFpgaModel
{
public:
    virtual ~tcFpgaModel() = default;
    virtual void settle(std::int64_t aNowUs) = 0;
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

    explicit tcFpgaSpace(std::size_t aPageSize);
    ~tcFpgaSpace();
    tcFpgaSpace(const tcFpgaSpace&) = delete;
    tcFpgaSpace& operator=(const tcFpgaSpace&) = delete;

    // A zero-filled region of whole pages at a page-aligned physical base.
    void addRegion(std::uint64_t aBase, std::size_t aBytes);
    void addModel(std::unique_ptr<tcFpgaModel> aModel) { mModels.push_back(std::move(aModel)); }
    void settle(std::int64_t aNowUs);

    // A register by physical address, as the host sees it; throws std::out_of_range outside every region.
    volatile std::uint32_t& at(std::uint64_t aAddress);
    // Whole-word accesses, indivisible like the host's through its mapping, which may come from another thread.
    std::uint32_t read32(std::uint64_t aAddress) { return __atomic_load_n(&at(aAddress), __ATOMIC_RELAXED); }
    void write32(std::uint64_t aAddress, std::uint32_t aValue)
    {
        __atomic_store_n(&at(aAddress), aValue, __ATOMIC_RELAXED);
    }

    // mmap of /dev/mem: the offset must be page-aligned and the range inside one region; else nullptr and aError.
    void* map(std::uint64_t aOffset, std::size_t aLength, int& aError);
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
    };
    tsRegion* region(std::uint64_t aAddress, std::size_t aLength);

    std::size_t mPageSize;
    std::vector<tsRegion> mRegions;
    std::vector<std::unique_ptr<tcFpgaModel>> mModels;
    std::vector<tsMapping> mMappings;
    std::vector<tsMapping> mMapCalls;
};

}  // namespace emu
