// Fuzz target: regbridge's unframing and SPI byte decoding of whatever the bridge clocks back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "regbridge/spi_mm_master_bridge.h"
#include "tests/regbridge/emulated_spidev.h"

namespace
{

// The input: one byte picks the bridge's buffer size, then steps of a header and the response to play back.
class tcInputReader
{
public:
    tcInputReader(const std::uint8_t* apData, std::size_t aSize)
        : mData(apData),
          mEnd(apData + aSize)
    {
    }
    bool empty() const { return mData == mEnd; }
    std::uint8_t byte() { return mData < mEnd ? *mData++ : 0; }
    std::vector<std::uint8_t> bytes(std::size_t aCount)
    {
        const std::size_t count = std::min(aCount, static_cast<std::size_t>(mEnd - mData));
        std::vector<std::uint8_t> taken(mData, mData + count);
        mData += count;
        return taken;
    }

private:
    const std::uint8_t* mData;
    const std::uint8_t* mEnd;
};

constexpr unsigned kCodes[] = {tcSPIMMMasterBridge::kWriteFixedAddress, tcSPIMMMasterBridge::kWriteIncrementingAddress,
                               tcSPIMMMasterBridge::kReadFixedAddress, tcSPIMMMasterBridge::kReadIncrementingAddress};
constexpr int kMostSteps = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    tcInputReader input(apData, aSize);
    const unsigned bufferSize = 1u + input.byte();
    tcSpidevSystem bus;
    tcSPIMMMasterBridge bridge("/dev/spidev0.0", bufferSize);
    if (bridge.initialize() != 0)
    {
        return 0;
    }
    // Every length stays within what the bridge documents for its buffer size; the data buffers are exact.
    for (int step = 0; step < kMostSteps && !input.empty(); ++step)
    {
        const std::uint8_t kind = input.byte();
        const unsigned size = input.byte() % (bufferSize + 1);
        bus.spidev().queueResponse(input.bytes(input.byte() * 4u));
        switch (kind % 3)
        {
        case 0:
        {
            std::vector<unsigned char> data(size, 0x5A);
            bridge.transaction(kCodes[(kind >> 2) % 4], size, 0x12345678u, data.data());
            break;
        }
        case 1:
        {
            const unsigned length = std::min(size, bufferSize + 8);
            std::vector<unsigned char> packet(length, 0x7B), response(length);
            bridge.packet_transfer(length, packet.data(), length, response.data());
            break;
        }
        default:
        {
            const unsigned length = std::min(2 * size, 2 * (bufferSize + 10));
            std::vector<unsigned char> bytes(length, 0x4D), received(length);
            bridge.byte_transfer(length, bytes.data(), length, received.data());
            break;
        }
        }
    }
    return 0;
}
