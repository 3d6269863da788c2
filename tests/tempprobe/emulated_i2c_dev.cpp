// tcEmulatedI2cDev: the i2c-dev calls answered from memory, with the kernel's error numbers.
#include "tests/tempprobe/emulated_i2c_dev.h"

#include "tests/support/device_calls.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace
{

// Addresses above this are refused with EINVAL by I2C_SLAVE.
constexpr std::uintptr_t kLargestSevenBitAddress = 0x7F;

}  // namespace

std::unique_ptr<emu::tcOpenFile> tcEmulatedI2cDev::open(int /*aFlags*/)
{
    return std::make_unique<emu::tcNodeIoctlFile<tcEmulatedI2cDev>>(*this);
}

int tcEmulatedI2cDev::ioctl(unsigned long aRequest, void* apArgument)
{
    if (aRequest == I2C_SLAVE)
    {
        // The argument is the address itself.
        const auto address = reinterpret_cast<std::uintptr_t>(apArgument);
        if (address > kLargestSevenBitAddress)
        {
            return emu::tcOpenFile::fail(EINVAL);
        }
        // Any 7-bit address is accepted, even one with no sensor; smbus() answers ENXIO later, so
        // selecting 0x48 with the sensor at 0x4A succeeds but every transfer after it fails.
        mSelectedAddress = static_cast<int>(address);
        return 0;
    }
    if (aRequest == I2C_SMBUS)
    {
        return smbus(apArgument);
    }
    return emu::tcOpenFile::fail(ENOTTY);
}

int tcEmulatedI2cDev::smbus(void* apArgument)
{
    const auto* request = static_cast<const i2c_smbus_ioctl_data*>(apArgument);
    const bool reads = request->read_write == I2C_SMBUS_READ;
    // Recorded before the address check, so transfers() also lists those refused with ENXIO.
    mTransfers.push_back({reads, request->command});
    // Nobody acknowledges at another address.
    if (mSelectedAddress != mSensorAddress)
    {
        return emu::tcOpenFile::fail(ENXIO);
    }
    // Only a word read of register 0 succeeds as a read; with the default bytes {0x19, 0x00} the
    // caller gets the word 0x0019.
    if (reads && request->command == 0 && request->size == I2C_SMBUS_WORD_DATA)
    {
        // SMBus delivers the first byte on the wire in the low half of the word.
        request->data->word = static_cast<std::uint16_t>(mTemperature.first | mTemperature.second << 8);
        return 0;
    }
    // Only a byte write of register 1 succeeds as a write, and it sets what configuration()
    // reports.
    if (!reads && request->command == 1 && request->size == I2C_SMBUS_BYTE_DATA)
    {
        mConfiguration = request->data->byte;
        return 0;
    }
    // Anything else, such as a byte read of register 0 or a word write, gets EIO.
    return emu::tcOpenFile::fail(EIO);
}

tcI2cBusSystem::tcI2cBusSystem(int aBus, int aSensorAddress)
    : mNodePath("/dev/i2c-" + std::to_string(aBus))
{
    auto sensor = std::make_unique<tcEmulatedI2cDev>(aSensorAddress);
    // The pointer is taken before ownership of the node moves into addDevice.
    mSensor = sensor.get();
    addDevice(mNodePath, std::move(sensor));
}

std::string tcI2cBusSystem::openedPath() const
{
    std::string path;
    // The whole log is scanned so that the last open wins.
    for (const emu::tsCallRecord& record : callLog())
    {
        if (record.call == emu::teCall::eeOpen)
        {
            path = record.path;
        }
    }
    return path;
}

std::vector<teI2cDevCall> tcI2cBusSystem::i2cCalls() const
{
    // Other ioctl requests come back as eeOther.
    return deviceCalls<teI2cDevCall>(callLog(),
                                     {{I2C_SLAVE, teI2cDevCall::eeSelectAddress}, {I2C_SMBUS, teI2cDevCall::eeSmbus}});
}

int tcI2cBusSystem::calls(teI2cDevCall aCall) const { return countOf(i2cCalls(), aCall); }
