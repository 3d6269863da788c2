// emu::tcAds7828Model: decodes the command byte as the converter does and converts the selected input.
#include "ads7828_model.h"

#include <algorithm>
#include <cmath>

namespace emu
{
namespace
{
constexpr float kInternalReference = 2.5F;
}

void tcAds7828Model::command(std::uint8_t aCommand)
{
    mCommands.push_back(aCommand);
    const bool singleEnded = (aCommand & 0x80) != 0;
    const int select = (aCommand >> 4) & 0x07;
    const bool internalReference = (aCommand & 0x08) != 0;
    // Select bits: C2 picks the odd channel of the pair, C1..C0 the pair.
    const int channel = ((select & 0x03) << 1) | (select >> 2);
    const float positive = mInputs[static_cast<std::size_t>(channel)];
    const float negative = singleEnded ? 0.0F : mInputs[static_cast<std::size_t>(channel ^ 1)];
    const float reference = internalReference ? kInternalReference : mExternalReference;
    const float code = std::round((positive - negative) / reference * 4096.0F);
    mResult = static_cast<std::uint16_t>(std::clamp(code, 0.0F, 4095.0F));
}

std::array<std::uint8_t, 2> tcAds7828Model::result() const
{
    return {static_cast<std::uint8_t>(mResult >> 8), static_cast<std::uint8_t>(mResult & 0xFF)};
}

}  // namespace emu
