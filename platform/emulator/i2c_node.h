// emu::tcI2cNode: an i2c-dev bus node with the ADS7828 at its address.
#pragma once

#include "emulator/ads7828_model.h"
#include "emulator/device_node.h"

#include <set>

namespace emu
{

// I2C_SLAVE picks the address of each open; reads and writes reach the converter only at its address. An address
// that a kernel driver has claimed (a device-tree node whose driver bound to it, e.g. ads7828 or lm75) refuses
// I2C_SLAVE with EBUSY, as i2c-dev does; I2C_SLAVE_FORCE takes it anyway.
class tcI2cNode : public tcDeviceNode
{
public:
    explicit tcI2cNode(tcAds7828Model& aAdc)
        : mAdc(aAdc)
    {
    }
    std::unique_ptr<tcOpenFile> open(int aFlags) override;
    void claimByDriver(int aAddress) { mClaimed.insert(aAddress); }
    bool claimed(int aAddress) const { return mClaimed.count(aAddress) != 0; }

private:
    tcAds7828Model& mAdc;
    std::set<int> mClaimed;
};

}  // namespace emu
