// emu::tcI2cNode: an i2c-dev bus node with the ADS7828 at its address.
#pragma once

#include "emulator/ads7828_model.h"
#include "emulator/device_node.h"

namespace emu
{

// I2C_SLAVE picks the address of each open; reads and writes reach the converter only at its address.
class tcI2cNode : public tcDeviceNode
{
public:
    explicit tcI2cNode(tcAds7828Model& aAdc)
        : mAdc(aAdc)
    {
    }
    std::unique_ptr<tcOpenFile> open(int aFlags) override;

private:
    tcAds7828Model& mAdc;
};

}  // namespace emu
