// emu::tcAds7828Model: decodes the command byte as the converter does and converts the selected input.
#include "emulator/ads7828_model.h"

#include <algorithm>
#include <cmath>

namespace emu
{
namespace
{
constexpr float kInternalReference = 2.5F;
constexpr float kFullScale = 4095.0F;
constexpr std::uint8_t kSingleEnded = 0x80;
constexpr std::uint8_t kReferenceOn = 0x08;
constexpr std::uint8_t kConverterOn = 0x04;
}  // namespace

tcAds7828Model::tcAds7828Model(tcBoardContext& aContext)
    : mContext(aContext),
      mConversionSignal(aContext.timeline().addSignal("ADC_CONVERSION", 1, 0)),
      mChannelSignal(aContext.timeline().addSignal("ADC_CHANNEL", 3, 0)),
      mCodeSignal(aContext.timeline().addSignal("ADC_CODE", 12, 0))
{
}

float tcAds7828Model::reference(bool aInternalOn)
{
    if (!aInternalOn)
    {
        // Switching the reference off restarts the settling wait for the next time it is switched
        // on.
        mReferenceOnSince = tcTimedModel::kNever;
        return mExternalReference;
    }
    if (mReferenceOnSince == tcTimedModel::kNever)
    {
        // The first conversion that switches the reference on starts the timer, so that conversion
        // itself still uses the external reference.
        mReferenceOnSince = mContext.nowUs();
    }
    // If the reference was switched on at 1000 us, a conversion at 5999 us uses the external
    // reference and one at 6000 us uses 2.5 V.
    return mContext.nowUs() - mReferenceOnSince >= kReferenceSettleUs ? kInternalReference : mExternalReference;
}

void tcAds7828Model::command(std::uint8_t aCommand)
{
    // When the record is full, the oldest byte is dropped, so it never holds more than the
    // capacity.
    if (mCommands.size() == kCommandRecordCapacity)
    {
        mCommands.pop_front();
    }
    mCommands.push_back(aCommand);
    const int select = (aCommand >> 4) & 0x07;
    // Select bits: C2 picks the odd channel of the pair, C1..C0 the pair.
    const int channel = ((select & 0x03) << 1) | (select >> 2);
    const float positive = mInputs[static_cast<std::size_t>(channel)];
    const float negative = (aCommand & kSingleEnded) != 0 ? 0.0F : mInputs[static_cast<std::size_t>(channel ^ 1)];
    const float volts = reference((aCommand & kReferenceOn) != 0);
    float code = 0.0F;
    if ((aCommand & kConverterOn) != 0 && volts > 0.0F)
    {
        // With 1.25 V against 2.5 V, the code is 2048. A negative difference clamps to 0, and
        // anything at or above the reference clamps to 4095.
        code = std::clamp(std::round((positive - negative) / volts * 4096.0F), 0.0F, kFullScale);
    }
    else if ((aCommand & kConverterOn) != 0)
    {
        // With no reference voltage, nothing is divided: any positive difference reads full scale,
        // and the rest reads 0.
        code = positive - negative > 0.0F ? kFullScale : 0.0F;
    }
    // With the converter powered down, no branch runs and the result stays 0.
    mResult = static_cast<std::uint16_t>(code);
    mContext.timeline().recordEvent(mContext.nowUs(), mConversionSignal,
                                    {{mChannelSignal, static_cast<std::uint64_t>(channel)}, {mCodeSignal, mResult}});
}

std::array<std::uint8_t, 2> tcAds7828Model::result() const
{
    // The high byte holds only the upper 4 bits of the 12-bit code, so its top nibble is always 0.
    return {static_cast<std::uint8_t>(mResult >> 8), static_cast<std::uint8_t>(mResult & 0xFF)};
}

}  // namespace emu
