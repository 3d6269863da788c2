// Corvid::tcADS7828: one conversion is a write of the command byte and a read of the two result bytes.
#include "boardio/ads7828.h"

#include "logsink/log.h"
#include "sys/system.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace Corvid
{
namespace
{

LOG_DEFINE_CATEGORY(Adc)

// Command byte: bit 7 single-ended, bits 6..4 channel select, bit 3 internal reference on, bit 2 converter on.
constexpr std::uint8_t kSingleEnded = 0x80;
constexpr std::uint8_t kReferenceOn = 0x08;
constexpr std::uint8_t kConverterOn = 0x04;
constexpr int kChannels = 8;
constexpr float kFullScaleCodes = 4096.0F;

std::string hexAddress(int aAddress)
{
    char text[8] = {};  // "0x" and at most three digits
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(aAddress) & 0xFFFU);
    return text;
}

}  // namespace

tcADS7828::tcADS7828(int aBus, int aAddress, float aReference, platform::tcSystem& aSystem)
    : mSystem(aSystem),
      mPath("/dev/i2c-" + std::to_string(aBus)),
      mWhere(mPath + " address " + hexAddress(aAddress)),
      mDescriptor(-1),
      mReference(aReference),
      mPowerDown(true),
      mInternalReference(false)
{
    platform::tcSystem& system = mSystem;
    mDescriptor = system.open(mPath.c_str(), O_RDWR);
    if (mDescriptor < 0)
    {
        platform::logSystemError(logCategoryAdc(), mPath.c_str());
        return;
    }
    // I2C_SLAVE takes the address itself as its argument.
    if (system.ioctl(mDescriptor, I2C_SLAVE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(aAddress))) < 0)
    {
        const int error = errno;
        platform::logSystemError(logCategoryAdc(), mWhere.c_str());
        if (error == EBUSY)
        {
            LOG(Adc, Error) << "tcADS7828: a kernel driver (ads7828, from a device-tree node at this address) has "
                               "claimed "
                            << mWhere << ": unbind it, or leave the converter out of the device tree\n";
        }
        system.close(mDescriptor);
        mDescriptor = -1;
    }
}

tcADS7828::~tcADS7828()
{
    if (mDescriptor >= 0)
    {
        mSystem.close(mDescriptor);
    }
}

void tcADS7828::SetPowerDown(bool aPowerDown) { mPowerDown = aPowerDown; }

void tcADS7828::SetInternalReference(bool aInternal) { mInternalReference = aInternal; }

std::uint8_t tcADS7828::commandByte(int aChannel, bool aSingleEnded) const
{
    // The select bits are the channel's pair (channel / 2) with the odd channel of a pair in the top bit.
    const auto select = static_cast<std::uint8_t>(((aChannel & 1) << 2) | (aChannel >> 1));
    std::uint8_t command = static_cast<std::uint8_t>(select << 4);
    command |= aSingleEnded ? kSingleEnded : 0;
    command |= mInternalReference ? kReferenceOn : 0;
    command |= mPowerDown ? 0 : kConverterOn;
    return command;
}

int tcADS7828::Volts(int aChannel, float& aVolts, bool aSingleEnded)
{
    if (aChannel < 0 || aChannel >= kChannels)
    {
        LOG(Adc, Error) << "tcADS7828: no channel " << aChannel << '\n';
        return -1;
    }
    if (mDescriptor < 0)
    {
        LOG(Adc, Error) << "tcADS7828: " << mWhere << " is not open: no conversion\n";
        return -1;
    }
    platform::tcSystem& system = mSystem;
    const std::uint8_t command = commandByte(aChannel, aSingleEnded);
    std::uint8_t result[2] = {};
    if (system.write(mDescriptor, &command, 1) != 1 || system.read(mDescriptor, result, sizeof result) != 2)
    {
        platform::logSystemError(logCategoryAdc(), mWhere.c_str());
        return -1;
    }
    const unsigned code = ((result[0] & 0x0FU) << 8) | result[1];
    aVolts = static_cast<float>(code) * mReference / kFullScaleCodes;
    return 0;
}

}  // namespace Corvid
