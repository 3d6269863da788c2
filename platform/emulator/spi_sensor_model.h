// emu::tcSpiSensorModel: the image sensor as its SPI port sees it, decoding 5-byte register-write frames.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace emu
{

// One transfer as it went over the wire, with the settings in force for it.
struct tsSpiTransfer
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t speedHz;
    std::uint8_t bitsPerWord;
    std::uint32_t mode;
    std::uint8_t lsbFirst;
};

class tcSpiSensorModel
{
public:
    // The spidev settings before anyone changes them.
    static constexpr std::uint32_t kDefaultSpeedHz = 500000;

    // Device settings, as the spidev ioctls read and write them.
    std::uint32_t mode = 0;
    std::uint8_t lsbFirst = 0;
    std::uint8_t bitsPerWord = 8;
    std::uint32_t speedHz = kDefaultSpeedHz;

    // A transfer on the wire; the sensor takes it as a register write when it is one 5-byte frame sent in mode 0,
    // 8 bits per word, most significant bit first, with the write bit set, while the sensor is out of reset.
    void receive(tsSpiTransfer aTransfer, bool aOutOfReset);
    // The sensor's registers return to their reset state (none written).
    void reset() { mRegisters.clear(); }

    const std::vector<tsSpiTransfer>& transfers() const { return mTransfers; }
    // Register address (11 bits) to value (28 bits), as decoded from the frames.
    const std::map<std::uint16_t, std::uint32_t>& registers() const { return mRegisters; }
    // Transfers the sensor could not take as register writes.
    int rejectedFrames() const { return mRejected; }

private:
    std::vector<tsSpiTransfer> mTransfers;
    std::map<std::uint16_t, std::uint32_t> mRegisters;
    int mRejected = 0;
};

}  // namespace emu
