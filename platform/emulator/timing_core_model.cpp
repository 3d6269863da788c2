// emu::tcTimingCoreModel: the registers react on the host's access; the RAM and table hold what got through.
#include "emulator/timing_core_model.h"

#include <sstream>
#include <string>

namespace emu
{
namespace
{
// The core's register map as byte offsets, kept apart from its driver's so that a wrong register there shows
// against the board.
namespace timing
{
constexpr std::uint32_t kControl = 0x08;     // write: the control value
constexpr std::uint32_t kReset = 0x0C;       // write
constexpr std::uint32_t kRamAddress = 0x14;  // write: where the data port's next access lands
constexpr std::uint32_t kRamData = 0x18;     // read or write one RAM word, then move on to the next
constexpr std::uint32_t kRamSize = 0x1C;     // read: the RAM's size in words; write: one jump-table entry
constexpr std::uint32_t kStrobe = 0x20;      // write: 1, then 0 after the pulse
// A jump-table entry: bit 15 marks a jump address, bits 13 to 12 the position, bits 9 to 0 the address.
constexpr std::uint32_t kJumpValid = 1U << 15;
constexpr std::uint32_t kJumpPositionShift = 12;
constexpr std::uint32_t kJumpPositionMask = 0x3;
constexpr std::uint32_t kJumpAddressMask = 0x3FF;
constexpr std::uint32_t kJumpEntryBits = kJumpValid | (kJumpPositionMask << kJumpPositionShift) | kJumpAddressMask;
}  // namespace timing

std::string hexText(std::uint32_t aValue)
{
    std::ostringstream text;
    text << "0x" << std::hex << aValue;
    return text.str();
}
}  // namespace

tcTimingCoreModel::tcTimingCoreModel(tcFpgaSpace& aSpace, tcBoardContext& aContext)
    : mSpace(aSpace),
      mContext(aContext),
      mStrobeSignal(aContext.timeline().addSignal("TIMING_STROBE", 1, 0)),
      mRam(kRamWords)
{
    mSpace.addRegion(kBase, 4096);
    mSpace.write32(kBase + timing::kRamSize, kRamWords);
}

tcFpgaModel::teAccess tcTimingCoreModel::access(std::uint32_t aOffset) const
{
    switch (aOffset)
    {
    case timing::kControl:
    case timing::kReset:
    case timing::kRamAddress:
    case timing::kStrobe:
        return teAccess::eeWriteOnly;
    case timing::kRamData:
    case timing::kRamSize:
        return teAccess::eeReadWrite;
    default:
        return teAccess::eeNone;
    }
}

std::uint32_t* tcTimingCoreModel::wordAtCursor(const char* apAccess)
{
    if (mCursor >= kRamWords)
    {
        mContext.violation(std::string("RAM ") + apAccess + " through the timing core's data port at word " +
                           std::to_string(mCursor) + ", past its " + std::to_string(kRamWords) + "-word RAM");
        return nullptr;
    }
    return &mRam[mCursor++];
}

void tcTimingCoreModel::readBack(std::uint32_t aOffset)
{
    if (aOffset == timing::kRamData)
    {
        const std::uint32_t* word = wordAtCursor("read");
        mSpace.write32(kBase + timing::kRamData, word != nullptr ? *word : 0);
    }
}

void tcTimingCoreModel::written(std::uint32_t aOffset, std::uint32_t aValue)
{
    switch (aOffset)
    {
    case timing::kControl:
        mControl = aValue;
        break;
    case timing::kReset:
        mReset = aValue;
        break;
    case timing::kRamAddress:
        if (aValue >= kRamWords)
        {
            mContext.violation("timing core RAM address " + std::to_string(aValue) + " past its " +
                               std::to_string(kRamWords) + "-word RAM");
        }
        // The cursor takes the value either way, so the data port's next access is refused as well.
        mCursor = aValue;
        break;
    case timing::kRamData:
        if (std::uint32_t* word = wordAtCursor("write"))
        {
            *word = aValue;
        }
        break;
    case timing::kRamSize:
        // Writing here fills the jump table; reading still answers the RAM's size.
        mSpace.write32(kBase + timing::kRamSize, kRamWords);
        if ((aValue & ~timing::kJumpEntryBits) != 0)
        {
            mContext.violation("timing core jump-table entry " + hexText(aValue) + " sets bits " +
                               hexText(aValue & ~timing::kJumpEntryBits) + " that an entry does not have");
            break;
        }
        mJumpTable[(aValue >> timing::kJumpPositionShift) & timing::kJumpPositionMask] = aValue;
        break;
    case timing::kStrobe:
        writeStrobe(aValue);
        break;
    default:
        break;
    }
}

void tcTimingCoreModel::writeStrobe(std::uint32_t aValue)
{
    if (aValue > 1)
    {
        mContext.violation("timing core strobe written " + hexText(aValue) + "; it takes 1 and 0");
        return;
    }
    const bool high = aValue == 1;
    if (high == mStrobeHigh)
    {
        return;
    }
    const std::int64_t now = mContext.nowUs();
    if (high)
    {
        mStrobeRoseUs = now;
    }
    else if (now - mStrobeRoseUs < kStrobePulseUs)
    {
        mContext.violation("timing core strobe pulse of " + std::to_string(now - mStrobeRoseUs) +
                           " us; the core takes a pulse of at least " + std::to_string(kStrobePulseUs) + " us");
    }
    else
    {
        ++mStrobes;
    }
    mStrobeHigh = high;
    mContext.timeline().record(now, mStrobeSignal, high ? 1 : 0);
}

}  // namespace emu
