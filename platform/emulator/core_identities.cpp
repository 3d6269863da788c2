// emu::addIdentifiedCores: regions with the values the drivers check or show; the rest reads as written.
#include "emulator/core_identities.h"

namespace emu
{
namespace
{
// The cores' identification words and status bits, as the cores hold them (kept apart from their drivers).
constexpr std::uint32_t kPixelShiftIdOffset = 0x08;
constexpr std::uint32_t kPixelShiftId = 0x50534801;
constexpr std::uint32_t kBadPixelStatusOffset = 0x04;
constexpr std::uint32_t kBadPixelReady = 1U << 0;
constexpr std::uint32_t kBadPixelIdOffset = 0x08;
constexpr std::uint32_t kBadPixelId = 0x42505201;
constexpr std::uint32_t kBadPixelReaderIdOffset = 0x08;
constexpr std::uint32_t kBadPixelReaderId = 0x42504D01;
// The map memory: one word per bad pixel, room for 4096.
constexpr std::size_t kBadPixelMapWords = 4096;
}  // namespace

void addIdentifiedCores(tcFpgaSpace& aSpace)
{
    using tsA = tsCoreAddresses;
    aSpace.addRegion(tsA::kSystemId, 4096);
    aSpace.write32(tsA::kSystemId + 0x0, tsA::kSystemIdWord0);
    aSpace.write32(tsA::kSystemId + 0x4, tsA::kSystemIdWord1);
    aSpace.addRegion(tsA::kPll, 4096);
    aSpace.write32(tsA::kPll + tsA::kPllStatusOffset, tsA::kPllStatus);
    aSpace.addRegion(tsA::kPixelShift, 4096);
    aSpace.write32(tsA::kPixelShift + kPixelShiftIdOffset, kPixelShiftId);
    aSpace.addRegion(tsA::kBadPixelCore, 4096);
    aSpace.write32(tsA::kBadPixelCore + kBadPixelIdOffset, kBadPixelId);
    aSpace.write32(tsA::kBadPixelCore + kBadPixelStatusOffset, kBadPixelReady);
    aSpace.addRegion(tsA::kBadPixelReader, 4096);
    aSpace.write32(tsA::kBadPixelReader + kBadPixelReaderIdOffset, kBadPixelReaderId);
    aSpace.addRegion(tsA::kBadPixelRegion, 4096);
    aSpace.addRegion(tsA::kBadPixelMap, kBadPixelMapWords * sizeof(std::uint32_t), tcFpgaSpace::teKind::eeRam);
}

}  // namespace emu
