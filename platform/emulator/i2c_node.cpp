// emu::tcI2cNode: an absent address answers no acknowledge (EREMOTEIO); no address yet is EINVAL.
#include "emulator/i2c_node.h"

#include <linux/i2c-dev.h>

namespace emu
{
namespace
{

class tcI2cFile : public tcOpenFile
{
public:
    tcI2cFile(tcAds7828Model& aAdc, const tcI2cNode& aNode)
        : mAdc(aAdc),
          mNode(aNode)
    {
    }

    int ioctl(unsigned long aRequest, void* apArgument) override
    {
        if (aRequest != I2C_SLAVE && aRequest != I2C_SLAVE_FORCE)
        {
            return fail(ENOTTY);
        }
        // The argument is the address itself.
        const auto address = reinterpret_cast<std::uintptr_t>(apArgument);
        if (address > 0x7F)
        {
            return fail(EINVAL);
        }
        if (aRequest == I2C_SLAVE && mNode.claimed(static_cast<int>(address)))
        {
            return fail(EBUSY);
        }
        mAddress = static_cast<int>(address);
        return 0;
    }

    ssize_t read(void* apBuffer, std::size_t aLength) override
    {
        if (mAddress != tcAds7828Model::kAddress)
        {
            return fail(mAddress < 0 ? EINVAL : EREMOTEIO);
        }
        // The converter repeats its result for as many bytes as are clocked out.
        const std::array<std::uint8_t, 2> result = mAdc.result();
        for (std::size_t index = 0; index < aLength; ++index)
        {
            static_cast<std::uint8_t*>(apBuffer)[index] = result[index % 2];
        }
        return static_cast<ssize_t>(aLength);
    }

    ssize_t write(const void* apBuffer, std::size_t aLength) override
    {
        if (mAddress != tcAds7828Model::kAddress)
        {
            return fail(mAddress < 0 ? EINVAL : EREMOTEIO);
        }
        // The converter takes one command byte per write; more is a protocol error on its bus.
        if (aLength != 1)
        {
            return fail(EIO);
        }
        mAdc.command(*static_cast<const std::uint8_t*>(apBuffer));
        return 1;
    }

private:
    tcAds7828Model& mAdc;
    const tcI2cNode& mNode;
    int mAddress = -1;
};

}  // namespace

std::unique_ptr<tcOpenFile> tcI2cNode::open(int /*aFlags*/) { return std::make_unique<tcI2cFile>(mAdc, *this); }

}  // namespace emu
