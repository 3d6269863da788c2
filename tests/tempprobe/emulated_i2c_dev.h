// tcEmulatedI2cDev: an i2c-dev bus node in memory with the temperature sensor on it, counting every call.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "emulated_node.h"
#include "sys_calls.h"

// Outside the class because the shared node bookkeeping is instantiated with it as a base.
enum class teI2cDevCall
{
    Open,
    SelectAddress,
    SmbusWrite,
    SmbusRead,
    Close,
    OtherIoctl,
};

class tcEmulatedI2cDev : public Corvid::tcSysCalls, public tcEmulatedNode<teI2cDevCall>
{
public:
    using teCall = teI2cDevCall;

    // The bus node "/dev/i2c-<aBus>" exists; the sensor answers at aSensorAddress.
    explicit tcEmulatedI2cDev(int aBus = 1, int aSensorAddress = 0x4A);

    // The two bytes the sensor sends for its temperature register, most significant first.
    void setTemperature(std::uint8_t aFirst, std::uint8_t aSecond) { mTemperature = {aFirst, aSecond}; }

    const std::string& openedPath() const { return mOpenedPath; }
    int selectedAddress() const { return mSelectedAddress; }
    // The configuration register, -1 until it is written.
    int configuration() const { return mConfiguration; }

    int open(const char* apPath, int aFlags) override;
    int ioctl(int aDescriptor, unsigned long aRequest, unsigned long aArgument) override;
    int close(int aDescriptor) override { return closeNode(aDescriptor); }

private:
    int smbus(int aDescriptor, unsigned long aArgument);

    int mSensorAddress;
    std::pair<std::uint8_t, std::uint8_t> mTemperature{0x19, 0x00};
    std::string mOpenedPath;
    int mSelectedAddress = -1;
    int mConfiguration = -1;
};
