// tsFpgaResult: what the FPGA cores' drivers answer: done, or the stage at which one stopped and its detail.
#pragma once

#include <cstdint>

namespace RozEdarur
{

// The drivers know no caller's codes: the board turns each stage into the number its own callers are given.
struct tsFpgaResult
{
    enum teStage : std::uint8_t
    {
        eeDone,
        // Cores that are not ready. Detail: a bit for each (tc120MXSFpga's kSysIdMissing...).
        eeCoresMissing,
        // The link's training timed out at its PLL lock, its DPA lock or its word alignment.
        eePllNotLocked,
        eeDpaNotLocked,
        eeWordsNotAligned,
    };

    static constexpr tsFpgaResult done() { return {eeDone, 0}; }

    constexpr bool isDone() const { return stage == eeDone; }

    teStage stage;
    std::uint32_t detail;
};

}  // namespace RozEdarur
