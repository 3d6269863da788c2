// tcEmulatedI2cDev: an i2c-dev bus node in memory with the temperature sensor on it, counting every call.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sys_calls.h"

class tcEmulatedI2cDev : public Corvid::tcSysCalls
{
public:
    enum class teCall
    {
        Open,
        SelectAddress,
        SmbusWrite,
        SmbusRead,
        Close,
        OtherIoctl,
    };

    // The bus node "/dev/i2c-<aBus>" exists; the sensor answers at aSensorAddress.
    explicit tcEmulatedI2cDev(int aBus = 1, int aSensorAddress = 0x4A);

    // The two bytes the sensor sends for its temperature register, most significant first.
    void setTemperature(std::uint8_t aFirst, std::uint8_t aSecond) { mTemperature = {aFirst, aSecond}; }
    // The aOccurrence-th call of kind aCall (counted from 1) fails with aErrno.
    void failCall(teCall aCall, int aOccurrence, int aErrno) { mFailures[{aCall, aOccurrence}] = aErrno; }

    int calls(teCall aCall) const;
    const std::vector<teCall>& callLog() const { return mCallLog; }
    std::size_t openDescriptors() const { return mOpen.size(); }
    const std::string& openedPath() const { return mOpenedPath; }
    int selectedAddress() const { return mSelectedAddress; }
    // The configuration register, -1 until it is written.
    int configuration() const { return mConfiguration; }

    int open(const char* apPath, int aFlags) override;
    int ioctl(int aDescriptor, unsigned long aRequest, unsigned long aArgument) override;
    int close(int aDescriptor) override;

private:
    // Logs the call; false with errno set when it is scripted to fail.
    bool admit(teCall aCall);
    // Same, and also false (EBADF) for a descriptor that is not open.
    bool admitOn(teCall aCall, int aDescriptor);
    int smbus(int aDescriptor, unsigned long aArgument);

    std::string mNodePath;
    int mSensorAddress;
    std::pair<std::uint8_t, std::uint8_t> mTemperature{0x19, 0x00};
    std::map<std::pair<teCall, int>, int> mFailures;
    std::vector<teCall> mCallLog;
    std::set<int> mOpen;
    int mNextDescriptor = 3;
    std::string mOpenedPath;
    int mSelectedAddress = -1;
    int mConfiguration = -1;
};
