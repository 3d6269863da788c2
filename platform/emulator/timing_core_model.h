// emu::tcTimingCoreModel: the timing-generator core's registers: microcode RAM, data port, jump table, strobe.
#pragma once

#include "emulator/fpga_space.h"

#include <array>
#include <cstdint>
#include <vector>

namespace emu
{

// The core as its host sees it, not the microcode running: a RAM of kRamWords words behind an address register
// and an auto-advancing data port, a RAM-size register that is the jump table when written, a control value, a
// reset register and a strobe. The board's own FPGA map has no such core; the emulated board puts one at kBase,
// a free page of the bridge's span above every core the plug-in maps, so that seqforge's loader has a core to
// drive. Refused (violations, and the access does not reach the RAM or table): a read of a write-only register,
// a register the core does not decode, a RAM address or data access past the RAM, jump-table bits the entry does
// not have, a strobe value other than 0 or 1, and a strobe pulse shorter than kStrobePulseUs.
class tcTimingCoreModel : public tcFpgaModel
{
public:
    static constexpr std::uint64_t kBase = 0xFF220000;
    static constexpr std::uint32_t kRamWords = 1024;
    static constexpr std::uint32_t kJumpPositions = 4;
    // The strobe is taken on its falling edge after being high this long.
    static constexpr std::int64_t kStrobePulseUs = 1;

    tcTimingCoreModel(tcFpgaSpace& aSpace, tcBoardContext& aContext);

    const char* name() const override { return "timing core"; }
    std::uint64_t base() const override { return kBase; }
    teAccess access(std::uint32_t aOffset) const override;
    void written(std::uint32_t aOffset, std::uint32_t aValue) override;
    void readBack(std::uint32_t aOffset) override;
    void settle(std::int64_t /*aNowUs*/) override {}

    // For tests and camsim: what the host has left in the core.
    const std::vector<std::uint32_t>& ram() const { return mRam; }
    // The entry last written at a table position (bit 15 set: a jump address), 0 when none.
    std::uint32_t jumpEntry(std::uint32_t aPosition) const { return mJumpTable.at(aPosition); }
    std::uint32_t control() const { return mControl; }
    std::uint32_t reset() const { return mReset; }
    // Strobe pulses the core took.
    std::uint32_t strobes() const { return mStrobes; }

private:
    // The RAM word at the cursor, moved on; null, with a violation, past the RAM.
    std::uint32_t* wordAtCursor(const char* apAccess);
    void writeStrobe(std::uint32_t aValue);

    tcFpgaSpace& mSpace;
    tcBoardContext& mContext;
    std::uint32_t mStrobeSignal;
    std::vector<std::uint32_t> mRam;
    std::array<std::uint32_t, kJumpPositions> mJumpTable{};
    std::uint32_t mCursor = 0;
    std::uint32_t mControl = 0;
    std::uint32_t mReset = 0;
    bool mStrobeHigh = false;
    std::int64_t mStrobeRoseUs = 0;
    std::uint32_t mStrobes = 0;
};

}  // namespace emu
