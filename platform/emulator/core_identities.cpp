// emu::addIdentifiedCores: regions with the values the drivers check or show; the rest reads as written.
#include "emulator/core_identities.h"

#include "gatecores/core_registers.h"

namespace emu
{

void addIdentifiedCores(tcFpgaSpace& aSpace)
{
    using tsA = tsCoreAddresses;
    namespace bad = gatecores::bad_pixel;
    aSpace.addRegion(tsA::kSystemId, 4096);
    aSpace.write32(tsA::kSystemId + 0x0, tsA::kSystemIdWord0);
    aSpace.write32(tsA::kSystemId + 0x4, tsA::kSystemIdWord1);
    aSpace.addRegion(tsA::kPll, 4096);
    aSpace.write32(tsA::kPll + tsA::kPllStatusOffset, tsA::kPllStatus);
    aSpace.addRegion(tsA::kPixelShift, 4096);
    aSpace.write32(tsA::kPixelShift + gatecores::pixel_shift::kId, gatecores::pixel_shift::kIdValue);
    aSpace.addRegion(tsA::kBadPixelCore, 4096);
    aSpace.write32(tsA::kBadPixelCore + bad::kId, bad::kIdValue);
    aSpace.write32(tsA::kBadPixelCore + bad::kStatus, bad::kReady);
    aSpace.addRegion(tsA::kBadPixelReader, 4096);
    aSpace.write32(tsA::kBadPixelReader + bad::kReaderId, bad::kReaderIdValue);
    aSpace.addRegion(tsA::kBadPixelRegion, 4096);
    aSpace.addRegion(tsA::kBadPixelMap, bad::kMapCapacity * sizeof(std::uint32_t), tcFpgaSpace::teKind::eeRam);
}

}  // namespace emu
