// emu::tcSpidevNode: the sensor's spidev node: the spidev settings ioctls and SPI_IOC_MESSAGE transfers.
#pragma once

#include "emulator/device_node.h"
#include "emulator/spi_sensor_model.h"

namespace emu
{

class tcSpidevNode : public tcDeviceNode
{
public:
    // The spidev settings before anyone changes them.
    static constexpr std::uint32_t kDefaultSpeedHz = 500000;
    // spidev's bufsiz module parameter at its default: the most bytes one message may carry each way.
    static constexpr std::size_t kMessageLimit = 4096;

    explicit tcSpidevNode(tcSpiSensorModel& aSensor)
        : mSensor(aSensor)
    {
    }
    std::unique_ptr<tcOpenFile> open(int aFlags) override;

    // Device settings, as the spidev ioctls read and write them; the node keeps them across opens.
    std::uint32_t mode = 0;
    std::uint8_t lsbFirst = 0;
    std::uint8_t bitsPerWord = 8;
    std::uint32_t speedHz = kDefaultSpeedHz;

    int ioctl(unsigned long aRequest, void* apArgument);

private:
    int transfer(unsigned long aRequest, const void* apArgument);

    tcSpiSensorModel& mSensor;
};

}  // namespace emu
