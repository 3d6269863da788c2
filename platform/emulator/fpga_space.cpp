// emu::tcFpgaSpace: regions are page-aligned heap blocks, so a mapping is a pointer into one of them.
#include "fpga_space.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace emu
{

tcFpgaSpace::tcFpgaSpace(std::size_t aPageSize)
    : mPageSize(aPageSize)
{
}

tcFpgaSpace::~tcFpgaSpace()
{
    for (tsRegion& region : mRegions)
    {
        std::free(region.memory);
    }
}

void tcFpgaSpace::addRegion(std::uint64_t aBase, std::size_t aBytes)
{
    const std::size_t bytes = (aBytes + mPageSize - 1) / mPageSize * mPageSize;
    void* memory = nullptr;
    if (aBase % mPageSize != 0 || posix_memalign(&memory, mPageSize, bytes) != 0)
    {
        throw std::invalid_argument("FPGA region not page-aligned or not allocatable");
    }
    std::memset(memory, 0, bytes);
    mRegions.push_back({aBase, bytes, static_cast<std::uint8_t*>(memory)});
}

void tcFpgaSpace::settle(std::int64_t aNowUs)
{
    for (const std::unique_ptr<tcFpgaModel>& model : mModels)
    {
        model->settle(aNowUs);
    }
}

tcFpgaSpace::tsRegion* tcFpgaSpace::region(std::uint64_t aAddress, std::size_t aLength)
{
    for (tsRegion& candidate : mRegions)
    {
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
    if (found == nullptr || aAddress % sizeof(std::uint32_t) != 0)
    {
        throw std::out_of_range("no FPGA register at this address");
    }
    return *reinterpret_cast<volatile std::uint32_t*>(reinterpret_cast<std::uintptr_t>(found->memory) +
                                                      (aAddress - found->base));
}

void* tcFpgaSpace::map(std::uint64_t aOffset, std::size_t aLength, int& aError)
{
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
    void* address = found->memory + (aOffset - found->base);
    mMappings.push_back({aOffset, aLength, address});
    mMapCalls.push_back(mMappings.back());
    return address;
}

int tcFpgaSpace::unmap(void* apAddress, std::size_t aLength)
{
    for (auto mapping = mMappings.begin(); mapping != mMappings.end(); ++mapping)
    {
        if (mapping->address == apAddress && mapping->length == aLength)
        {
            mMappings.erase(mapping);
            return 0;
        }
    }
    return EINVAL;
}

}  // namespace emu
