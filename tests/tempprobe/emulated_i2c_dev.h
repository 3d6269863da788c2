// tcEmulatedI2cDev: an i2c-dev bus node in memory with the temperature sensor on it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "emulator/device_node.h"
#include "emulator/emulated_system.h"

// Answers I2C_SLAVE (7-bit addresses, else EINVAL) and the SMBus transfers the sensor knows: a word read of the
// temperature register and a byte write of the configuration register (EIO for others, ENXIO at another
// address). Every other ioctl is refused with ENOTTY.
class tcEmulatedI2cDev : public emu::tcDeviceNode
{
public:
    explicit tcEmulatedI2cDev(int aSensorAddress)
        : mSensorAddress(aSensorAddress)
    {
    }

    // The two bytes the sensor sends for its temperature register, most significant first.
    void setTemperature(std::uint8_t aFirst, std::uint8_t aSecond) { mTemperature = {aFirst, aSecond}; }

    // One SMBus transfer that reached the node.
    struct tsTransfer
    {
        bool reads;
        std::uint8_t command;  // the register
        bool operator==(const tsTransfer& aOther) const { return reads == aOther.reads && command == aOther.command; }
    };

    int selectedAddress() const { return mSelectedAddress; }
    const std::vector<tsTransfer>& transfers() const { return mTransfers; }
    // The configuration register, -1 until it is written.
    int configuration() const { return mConfiguration; }

    std::unique_ptr<emu::tcOpenFile> open(int aFlags) override;
    int ioctl(unsigned long aRequest, void* apArgument);

private:
    int smbus(void* apArgument);

    int mSensorAddress;
    std::pair<std::uint8_t, std::uint8_t> mTemperature{0x19, 0x00};
    int mSelectedAddress = -1;
    int mConfiguration = -1;
    std::vector<tsTransfer> mTransfers;
};

// What a logged call asked of the bus node.
enum class teI2cDevCall
{
    eeOpen,
    eeSelectAddress,
    eeSmbus,
    eeClose,
    eeOther,
};

// An emulated system whose only device is the bus node "/dev/i2c-<aBus>" with the sensor at aSensorAddress,
// installed as the process's seam while it lives. The probe's ioctls come in a fixed order: the address
// selection, the configuration write, then the temperature reads.
class tcI2cBusSystem : public emu::tcEmulatedSystem
{
public:
    static constexpr int kSelectIoctl = 1;
    static constexpr int kConfigurationIoctl = 2;
    static constexpr int kFirstReadIoctl = 3;

    explicit tcI2cBusSystem(int aBus = 1, int aSensorAddress = 0x4A);

    tcEmulatedI2cDev& sensor() { return *mSensor; }
    const std::string& nodePath() const { return mNodePath; }
    // The path of the last open, "" before any.
    std::string openedPath() const;
    // The calls so far, by what they asked of the node.
    std::vector<teI2cDevCall> i2cCalls() const;
    int calls(teI2cDevCall aCall) const;

private:
    std::string mNodePath;
    tcEmulatedI2cDev* mSensor;
    platform::tcInstalledSystem mInstalled{*this};
};
