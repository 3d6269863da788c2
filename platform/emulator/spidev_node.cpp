// emu::tcSpidevNode: the settings requests as spidev checks them; each transfer record goes to the sensor.
#include "emulator/spidev_node.h"

#include <linux/spi/spidev.h>
#include <sys/ioctl.h>

namespace emu
{
// Every request is handled on the node itself, so settings written through one open file are seen
// by every other file opened on the node. A null argument is refused with EFAULT before the
// request is looked at. Any request that is not a settings request goes to transfer, which answers
// ENOTTY for what it does not recognise either.
std::unique_ptr<tcOpenFile> tcSpidevNode::open(int /*aFlags*/)
{
    return std::make_unique<tcNodeIoctlFile<tcSpidevNode>>(*this);
}

int tcSpidevNode::ioctl(unsigned long aRequest, void* apArgument)
{
    if (apArgument == nullptr)
    {
        return tcOpenFile::fail(EFAULT);
    }
    // Both pointers view the same argument; each case uses only the one its request's size calls
    // for.
    auto* byte = static_cast<std::uint8_t*>(apArgument);
    auto* word = static_cast<std::uint32_t*>(apArgument);
    switch (aRequest)
    {
    case SPI_IOC_RD_MODE:
        *byte = static_cast<std::uint8_t>(mode);
        return 0;
    case SPI_IOC_WR_MODE:
        // The 8-bit write replaces the whole 32-bit mode, so bits above the low 8 that a 32-bit
        // write had set are cleared.
        mode = *byte;
        return 0;
    case SPI_IOC_RD_MODE32:
        *word = mode;
        return 0;
    case SPI_IOC_WR_MODE32:
        // Only bits inside SPI_MODE_USER_MASK are taken; any other bit answers EINVAL and leaves
        // mode as it was.
        if ((*word & ~static_cast<std::uint32_t>(SPI_MODE_USER_MASK)) != 0)
        {
            return tcOpenFile::fail(EINVAL);
        }
        mode = *word;
        return 0;
    case SPI_IOC_RD_LSB_FIRST:
        *byte = lsbFirst;
        return 0;
    case SPI_IOC_WR_LSB_FIRST:
        // Any nonzero byte is kept as 1.
        lsbFirst = *byte != 0 ? 1 : 0;
        return 0;
    case SPI_IOC_RD_BITS_PER_WORD:
        *byte = bitsPerWord;
        return 0;
    case SPI_IOC_WR_BITS_PER_WORD:
        // 0 stands for 8, as in spidev.
        bitsPerWord = *byte == 0 ? 8 : *byte;
        return bitsPerWord <= 32 ? 0 : tcOpenFile::fail(EINVAL);
    case SPI_IOC_RD_MAX_SPEED_HZ:
        *word = speedHz;
        return 0;
    case SPI_IOC_WR_MAX_SPEED_HZ:
        // Zero is refused because a transfer record with speed_hz 0 falls back to this value.
        if (*word == 0)
        {
            return tcOpenFile::fail(EINVAL);
        }
        speedHz = *word;
        return 0;
    default:
        return transfer(aRequest, apArgument);
    }
}

// For SPI_IOC_MESSAGE(2) the encoded size is twice sizeof(spi_ioc_transfer), so count comes out as
// 2. A size that is not a whole number of records fails the test above.
int tcSpidevNode::transfer(unsigned long aRequest, const void* apArgument)
{
    // SPI_IOC_MESSAGE(n): a write request of n transfer records.
    if (_IOC_TYPE(aRequest) != SPI_IOC_MAGIC || _IOC_NR(aRequest) != 0 || _IOC_DIR(aRequest) != _IOC_WRITE ||
        _IOC_SIZE(aRequest) == 0 || _IOC_SIZE(aRequest) % sizeof(spi_ioc_transfer) != 0)
    {
        return tcOpenFile::fail(ENOTTY);
    }
    const auto* transfers = static_cast<const spi_ioc_transfer*>(apArgument);
    const std::size_t count = _IOC_SIZE(aRequest) / sizeof(spi_ioc_transfer);
    std::size_t messageBytes = 0;
    // The lengths are summed before anything is sent, so an oversized message reaches the sensor
    // not at all. For example, two records of 3000 bytes make 6000, which is more than 4096 and
    // answers EMSGSIZE.
    for (std::size_t index = 0; index < count; ++index)
    {
        messageBytes += transfers[index].len;
    }
    // spidev copies a message through its buffer of bufsiz bytes: a larger one is refused whole.
    if (messageBytes > kMessageLimit)
    {
        return tcOpenFile::fail(EMSGSIZE);
    }
    int total = 0;
    for (std::size_t index = 0; index < count; ++index)
    {
        const spi_ioc_transfer& record = transfers[index];
        // A record with no buffer but a length fails with EFAULT, after the records before it have
        // already gone to the sensor. A zero-length record with no buffer is delivered as an empty
        // transfer.
        if (record.tx_buf == 0 && record.len != 0)
        {
            return tcOpenFile::fail(EFAULT);
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(record.tx_buf));
        // Nonzero per-record speed and word size override the node's settings; mode and bit order
        // always come from the node.
        mSensor.receive({std::vector<std::uint8_t>(bytes, bytes + record.len),
                         record.speed_hz != 0 ? record.speed_hz : speedHz,
                         record.bits_per_word != 0 ? record.bits_per_word : bitsPerWord, mode, lsbFirst});
        total += static_cast<int>(record.len);
    }
    // The answer is the byte count of all records together.
    return total;
}

}  // namespace emu
