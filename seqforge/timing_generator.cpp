// tcTimingGenerator: register traffic of the timing-generator core: microcode RAM, jump table, control and dump.
#include "seqforge/timing_generator.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "seqforge/devmem_timing_core_window.h"
#include "seqforge/little_endian.h"
#include "seqforge/microcode.h"
#include "seqforge/timing_compiler.h"

namespace
{

// The core's registers, as word indices from its address.
constexpr std::uint32_t kControlRegister = 2;
constexpr std::uint32_t kResetRegister = 3;
constexpr std::uint32_t kRamAddressRegister = 5;
constexpr std::uint32_t kRamDataRegister = 6;
// Register 7 serves two purposes by direction: a read returns the RAM size and a write loads a
// jump-table entry.
constexpr std::uint32_t kRamSizeRegister = 7;    // read: RAM size in words
constexpr std::uint32_t kJumpTableRegister = 7;  // write: one jump-table entry
constexpr std::uint32_t kStrobeRegister = 8;

// A jump-table write packs this valid bit, a 2-bit position at bit 12 and a 10-bit address.
constexpr std::uint32_t kJumpEntryValid = 0x8000;
constexpr int kJumpPositionShift = 12;
constexpr std::uint32_t kJumpPositions = 4;
constexpr std::uint32_t kJumpAddressMask = 0x3FF;

}  // namespace

// The default opener maps the core through tcDevMemTimingCoreWindow; it can be replaced before a
// generator is built from an address.
std::function<std::unique_ptr<tcTimingCoreWindow>(std::uint32_t)> tcTimingGenerator::sOpenCoreWindow =
    [](std::uint32_t aAddress) -> std::unique_ptr<tcTimingCoreWindow>
{ return std::make_unique<tcDevMemTimingCoreWindow>(aAddress); };

tcTimingGenerator::tcTimingGenerator(std::uint32_t aAddress)
    : tcTimingGenerator(sOpenCoreWindow(aAddress))
{
}

tcTimingGenerator::tcTimingGenerator(std::unique_ptr<tcTimingCoreWindow> apWindow)
    : mWindow(std::move(apWindow))
{
    if (!IsUsable())
    {
        return;
    }
    // The reset register is written with 0 before the RAM size is read. An unusable window leaves
    // mRamSize at 0, so the bound checks below refuse any nonzero count.
    mWindow->write(kResetRegister, 0);
    mRamSize = mWindow->read(kRamSizeRegister);
}

tcTimingGenerator::~tcTimingGenerator()
{
    if (IsUsable())
    {
        mWindow->write(kResetRegister, 0);
    }
}

int tcTimingGenerator::ReadMicroCode(std::uint32_t aStart, std::uint32_t aCount, std::uint32_t* apBuffer)
{
    if (!IsUsable())
    {
        return -1;
    }
    // The sum is taken in 64 bits so that a large start cannot wrap past the check. For example,
    // start 0xFFFFFFF0 with count 0x20 sums to 0x100000010, which is above any 32-bit RAM size.
    if (std::uint64_t{aStart} + aCount > mRamSize)
    {
        std::fprintf(stderr, "ReadMicroCode data exceeds RAM size (start = %" PRIu32 ", len = %" PRIu32 ")\n", aStart,
                     aCount);
        return -1;
    }
    // The address is written once, and each data read returns the next word, so the loop relies on
    // the core advancing the address itself.
    mWindow->write(kRamAddressRegister, aStart);
    for (std::uint32_t i = 0; i < aCount; ++i)
    {
        apBuffer[i] = mWindow->read(kRamDataRegister);
    }
    return 0;
}

int tcTimingGenerator::WriteMicroCode(std::uint32_t aStart, std::uint32_t aCount, const std::uint32_t* apWords,
                                      bool aClear, bool aAlternate)
{
    if (!IsUsable() || std::uint64_t{aStart} + aCount > mRamSize)
    {
        return -1;
    }
    // Clearing happens only for a nonzero start: the whole RAM becomes jumps to 0 with payload 0,
    // and the words from aStart on are then overwritten.
    if (aClear && aStart != 0)
    {
        ClearAndTrap(0, aAlternate);
    }
    mWindow->write(kRamAddressRegister, aStart);
    for (std::uint32_t i = 0; i < aCount; ++i)
    {
        mWindow->write(kRamDataRegister, apWords[i]);
    }
    return 0;
}

void tcTimingGenerator::ClearAndTrap(std::uint16_t aPayload, bool aAlternate)
{
    if (!IsUsable())
    {
        return;
    }
    // Each position twice, as the core has always been cleared.
    for (std::uint32_t i = 0; i < 2 * kJumpPositions; ++i)
    {
        mWindow->write(kJumpTableRegister, (i % kJumpPositions) << kJumpPositionShift);
    }
    mWindow->write(kRamAddressRegister, 0);
    // Every RAM word becomes the same JUMP word, with argument 0 or the alternate-address flag,
    // and aPayload in the vector field.
    const std::uint32_t jumpToZero =
        microcode::composeWord(JUMP, 0, aAlternate ? microcode::kAltAddrFlag : 0, aPayload);
    for (std::uint32_t i = 0; i < mRamSize; ++i)
    {
        mWindow->write(kRamDataRegister, jumpToZero);
    }
}

void tcTimingGenerator::SetJumpAddress(std::uint32_t aPosition, std::uint32_t aAddress)
{
    // Positions above mHighestTablePosition, which starts at 1, are refused before the window is
    // even checked.
    if (aPosition > mHighestTablePosition)
    {
        std::fprintf(stderr, "Requested Table Position outside of addressable size - %" PRIu32 "\n", aPosition);
        return;
    }
    if (!IsUsable())
    {
        return;
    }
    // For example, position 1 with address 0x412 writes 0x8000 + 0x1000 + 0x012 = 0x9012, because
    // address bits above the low 10 are dropped.
    mWindow->write(kJumpTableRegister, kJumpEntryValid + ((aPosition % kJumpPositions) << kJumpPositionShift) +
                                           (aAddress & kJumpAddressMask));
}

int tcTimingGenerator::DumpMicroCode(bool aPrint)
{
    if (!IsUsable())
    {
        return -1;
    }
    if (mRamSize == 0)
    {
        return 1;  // nothing to read, and nothing invalid
    }
    // Bounding the size keeps an implausible register 7 read from sizing the buffer below.
    if (mRamSize > kMaxDumpWords)
    {
        std::fprintf(stderr,
                     "DumpMicroCode RAM size %" PRIu32 " exceeds the %" PRIu32 " words a timing-generator core holds\n",
                     mRamSize, kMaxDumpWords);
        return -1;
    }
    std::vector<std::uint32_t> words(mRamSize);
    ReadMicroCode(0, mRamSize, words.data());
    return DecodeMicroCode(mRamSize, words.data(), aPrint);
}

int tcTimingGenerator::WriteControl(std::uint32_t aValue)
{
    if (IsUsable())
    {
        mWindow->write(kControlRegister, aValue);
    }
    return 0;
}

void tcTimingGenerator::PulseStrobe()
{
    if (!IsUsable())
    {
        return;
    }
    // The strobe is held at 1 through a one-microsecond wait and then dropped, which gives a
    // single pulse.
    mWindow->write(kStrobeRegister, 1);
    mWindow->wait(1);
    mWindow->write(kStrobeRegister, 0);
}
