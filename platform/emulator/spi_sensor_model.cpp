// emu::tcSpiSensorModel: frame decoding (write bit, 11-bit address, 28-bit value).
#include "spi_sensor_model.h"

#include <utility>

namespace emu
{

void tcSpiSensorModel::receive(tsSpiTransfer aTransfer, bool aOutOfReset)
{
    const std::vector<std::uint8_t>& b = aTransfer.bytes;
    const bool frame = b.size() == 5 && (b[0] & 0x80) != 0 && aTransfer.mode == 0 && aTransfer.bitsPerWord == 8 &&
                       aTransfer.lsbFirst == 0;
    if (frame && aOutOfReset)
    {
        const auto address = static_cast<std::uint16_t>(((b[0] & 0x7FU) << 4) | (b[1] >> 4));
        const std::uint32_t value =
            ((b[1] & 0x0FU) << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 8) | b[4];
        mRegisters[address] = value;
    }
    else
    {
        ++mRejected;
    }
    mTransfers.push_back(std::move(aTransfer));
}

}  // namespace emu
