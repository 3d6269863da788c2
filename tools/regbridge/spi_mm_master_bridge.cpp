// The three layers of the bridge client: request packets, packet framing, and SPI byte escaping over spidev.
#include "regbridge/spi_mm_master_bridge.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "sys/system.h"

namespace
{
// Operation texts that prefix this class's messages.
constexpr const char kInitializeText[] = "int tcSPIMMMasterBridge::initialize()";
// Fixed prefixes; perror adds the system's reason after the colon.
constexpr const char kOpenFailureText[] = "int tcSPIMMMasterBridge::initialize(): Problem opening spidev file";
constexpr const char kSpiTransferText[] = "virtual int tcSPIMMMasterBridge::spi_transfer(unsigned int, unsigned int)";

// Packet layer special bytes.
constexpr unsigned char kStartOfPacket = 0x7A;
constexpr unsigned char kEndOfPacket = 0x7B;
constexpr unsigned char kChannel = 0x7C;
constexpr unsigned char kPacketEscape = 0x7D;
// SPI layer special bytes.
constexpr unsigned char kSpiIdle = 0x4A;
constexpr unsigned char kSpiEscape = 0x4D;
// An escaped byte goes out as the escape byte followed by the byte with this bit flipped.
constexpr unsigned char kEscapeBit = 0x20;

// Request header: the code, a zero byte, a 16-bit size and a 32-bit address, both most significant
// byte first.
constexpr unsigned kHeaderLength = 8;
// A write is answered with this many bytes instead of data.
constexpr unsigned kWriteResponseLength = 4;

// XOR with 0x20 is its own inverse, so one function both escapes and unescapes; for example, 0x7B
// goes out as 0x7D 0x5B.
unsigned char escaped(unsigned char aByte) { return static_cast<unsigned char>(aByte ^ kEscapeBit); }

// The range test works because the four packet bytes are the consecutive values 0x7A to 0x7D.
bool isPacketSpecial(unsigned char aByte) { return aByte >= kStartOfPacket && aByte <= kPacketEscape; }

// A special byte of the response that is followed by an escaped byte: start of packet, channel or escape.
bool escapesNext(unsigned char aByte) { return aByte == kStartOfPacket || aByte == kChannel || aByte == kPacketEscape; }

// A zeroed buffer of aFactor x (S + aExtra) bytes; null when it cannot be allocated or not even addressed.
std::unique_ptr<unsigned char[]> allocateBuffer(unsigned aBufferSize, std::size_t aFactor, std::size_t aExtra)
{
    // Refuses a size whose product aFactor x (S + aExtra) would not fit in size_t, before the
    // multiplication can wrap.
    if (aBufferSize > std::numeric_limits<std::size_t>::max() / aFactor - aExtra)
    {
        return nullptr;
    }
    // The trailing () zeroes the array; nothrow gives null rather than an exception when memory
    // runs out.
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[aFactor * (aBufferSize + aExtra)]());
}

// Extracts the packet from the first aCount unframed bytes: at most aLimit bytes go to apResponse. Returns how
// many were stored.
unsigned unframe(const unsigned char* apBytes, unsigned aCount, unsigned aLimit, unsigned char* apResponse)
{
    const unsigned char* end = apBytes + aCount;
    // Bytes before the first start-of-packet are skipped; with no start-of-packet nothing is
    // stored.
    const unsigned char* byte = std::find(apBytes, end, kStartOfPacket);
    if (byte == end)
    {
        return 0;
    }
    ++byte;
    unsigned stored = 0;
    while (byte < end && stored < aLimit)
    {
        // Framing puts end-of-packet before the last packet byte, so the byte after the marker,
        // unescaped if needed, is the final byte stored.
        if (*byte == kEndOfPacket)
        {
            const unsigned char* last = byte + 1;
            if (last < end && !escapesNext(*last))
            {
                apResponse[stored++] = *last;
            }
            else if (last + 1 < end)
            {
                apResponse[stored++] = escaped(last[1]);
            }
            break;
        }
        // A start, channel or escape byte consumes the next byte and stores that byte with bit
        // 0x20 flipped.
        if (escapesNext(*byte))
        {
            if (byte + 1 < end)
            {
                apResponse[stored++] = escaped(byte[1]);
            }
            byte += 2;
        }
        else
        {
            apResponse[stored++] = *byte++;
        }
    }
    // This may be fewer than aLimit; transaction compares it with the expected count.
    return stored;
}

void printTransferMessage(const char* apMessage)
{
    std::printf("%s: %s\n", kSpiTransferText, apMessage);
    std::fflush(stdout);
}
}  // namespace

// Nothing is opened or allocated here; transaction refuses to run until initialize() has
// succeeded.
tcSPIMMMasterBridge::tcSPIMMMasterBridge(std::string aDevicePath, unsigned aBufferSize)
    : mDevicePath(std::move(aDevicePath)),
      mBufferSize(aBufferSize)
{
}

// Closes only a descriptor that initialize() actually opened.
tcSPIMMMasterBridge::~tcSPIMMMasterBridge()
{
    if (mDescriptor >= 0)
    {
        platform::sys().close(mDescriptor);
    }
}

int tcSPIMMMasterBridge::initialize()
{
    // With an empty path nothing is opened, and the mode ioctls run on whatever descriptor is
    // already held.
    if (!mDevicePath.empty())
    {
        // A second initialize() must not leave the first descriptor open.
        if (mDescriptor >= 0)
        {
            platform::sys().close(mDescriptor);
        }
        mDescriptor = platform::sys().open(mDevicePath.c_str(), O_RDWR);
        if (mDescriptor < 0)
        {
            std::perror(kOpenFailureText);
            // The fixed text above names no path: the next line does.
            std::fprintf(stderr, "%s: spidev file tried: %s\n", kInitializeText, mDevicePath.c_str());
            // RunRegbridge returns this as its exit status, which the shell sees as 255.
            return -1;
        }
    }

    // SPI mode 1 is written and then read back; only the ioctl results decide success.
    std::uint8_t mode = SPI_MODE_1;
    int result = platform::sys().ioctl(mDescriptor, SPI_IOC_WR_MODE, &mode);
    if (result >= 0)
    {
        result = platform::sys().ioctl(mDescriptor, SPI_IOC_RD_MODE, &mode);
    }
    if (result < 0)
    {
        std::perror("can't set spi mode");
        return result;
    }

    // Framing at most doubles a packet and adds 4 bytes; SPI escaping at most doubles again.
    auto command = allocateBuffer(mBufferSize, 1, kHeaderLength);
    // For S = 1024: the command and write-response buffers hold 1032 bytes, the framed and
    // unframed buffers 2068, and the transmit and receive buffers 4136.
    auto writeResponse = allocateBuffer(mBufferSize, 1, kHeaderLength);
    auto framed = allocateBuffer(mBufferSize, 2, kHeaderLength + 2);
    auto unframed = allocateBuffer(mBufferSize, 2, kHeaderLength + 2);
    auto transmit = allocateBuffer(mBufferSize, 4, kHeaderLength + 2);
    auto receive = allocateBuffer(mBufferSize, 4, kHeaderLength + 2);
    // The members are replaced only when every allocation has succeeded, so a failed initialize()
    // keeps any earlier buffers.
    if (!command || !writeResponse || !framed || !unframed || !transmit || !receive)
    {
        std::printf("%s: : could not allocate buffers\n", kInitializeText);
        std::fflush(stdout);
        return -2;
    }
    mCommandBuffer = std::move(command);
    mWriteResponseBuffer = std::move(writeResponse);
    mFramedBuffer = std::move(framed);
    mUnframedBuffer = std::move(unframed);
    mTransmitBuffer = std::move(transmit);
    mReceiveBuffer = std::move(receive);
    return 0;
}

int tcSPIMMMasterBridge::transaction(unsigned aCode, unsigned aSize, unsigned aAddress, unsigned char* apData)
{
    const bool isWrite = aCode == kWriteFixedAddress || aCode == kWriteIncrementingAddress;
    const bool isRead = aCode == kReadFixedAddress || aCode == kReadIncrementingAddress;
    // Cleared first, so an early refusal below leaves the transaction reported as unconfirmed.
    mLastTransactionComplete = false;
    if ((!isWrite && !isRead) || aSize > mBufferSize || aSize > kMaxSpidevDataSize || !mCommandBuffer)
    {
        // A refused request sends nothing over SPI.
        return -1;
    }

    unsigned char* command = mCommandBuffer.get();
    // For code C, size 4 and address 0x12345678, the header is C 00 00 04 12 34 56 78.
    command[0] = static_cast<unsigned char>(aCode);
    command[1] = 0x00;
    command[2] = static_cast<unsigned char>(aSize >> 8);
    command[3] = static_cast<unsigned char>(aSize);
    command[4] = static_cast<unsigned char>(aAddress >> 24);
    command[5] = static_cast<unsigned char>(aAddress >> 16);
    command[6] = static_cast<unsigned char>(aAddress >> 8);
    command[7] = static_cast<unsigned char>(aAddress);

    unsigned expected = aSize;
    unsigned stored = 0;
    if (isWrite)
    {
        // Write data follows the 8-byte header in the same packet.
        std::copy_n(apData, aSize, command + kHeaderLength);
        expected = kWriteResponseLength;
        stored = exchangePacket(kHeaderLength + aSize, command, kWriteResponseLength, mWriteResponseBuffer.get());
    }
    else
    {
        // A read sends only the header, and up to aSize response bytes go straight into apData.
        stored = exchangePacket(kHeaderLength, command, aSize, apData);
    }
    // Complete means the SPI exchange did not fail and exactly the expected number of bytes came
    // back.
    mLastTransactionComplete = mLastSpiResult >= 0 && stored == expected;
    // Returns 0 even when the exchange failed; callers check lastTransactionComplete().
    return 0;
}

int tcSPIMMMasterBridge::packet_transfer(unsigned aLength, const unsigned char* apPacket, unsigned aResponseLength,
                                         unsigned char* apResponse)
{
    exchangePacket(aLength, apPacket, aResponseLength, apResponse);
    return 0;
}

unsigned tcSPIMMMasterBridge::exchangePacket(unsigned aLength, const unsigned char* apPacket, unsigned aResponseLength,
                                             unsigned char* apResponse)
{
    unsigned char* framed = mFramedBuffer.get();
    unsigned framedLength = 0;
    // Every packet starts with start-of-packet, then a channel marker and channel 0.
    framed[framedLength++] = kStartOfPacket;
    framed[framedLength++] = kChannel;
    framed[framedLength++] = 0x00;
    for (unsigned index = 0; index < aLength; ++index)
    {
        // The end-of-packet marker is placed before the last byte, not after it; unframe relies on
        // this order.
        if (index + 1 == aLength)
        {
            framed[framedLength++] = kEndOfPacket;
        }
        const unsigned char byte = apPacket[index];
        if (isPacketSpecial(byte))
        {
            framed[framedLength++] = kPacketEscape;
            framed[framedLength++] = escaped(byte);
        }
        else
        {
            framed[framedLength++] = byte;
        }
    }

    // Twice the response plus 2 leaves room for escapes and framing bytes; for example, a 4-byte
    // response asks for 12 bytes.
    const unsigned unframedLength = 2 * (aResponseLength + 2);
    const unsigned produced = exchangeBytes(framedLength, framed, unframedLength, mUnframedBuffer.get());
    return unframe(mUnframedBuffer.get(), produced, aResponseLength, apResponse);
}

int tcSPIMMMasterBridge::byte_transfer(unsigned aLength, const unsigned char* apBytes, unsigned aReceiveLength,
                                       unsigned char* apReceived)
{
    exchangeBytes(aLength, apBytes, aReceiveLength, apReceived);
    return 0;
}

unsigned tcSPIMMMasterBridge::exchangeBytes(unsigned aLength, const unsigned char* apBytes, unsigned aReceiveLength,
                                            unsigned char* apReceived)
{
    unsigned char* transmit = mTransmitBuffer.get();
    unsigned encodedLength = 0;
    for (unsigned index = 0; index < aLength; ++index)
    {
        const unsigned char byte = apBytes[index];
        // SPI escaping sits below packet escaping; 0x4A goes out as 0x4D 0x6A.
        if (byte == kSpiIdle || byte == kSpiEscape)
        {
            transmit[encodedLength++] = kSpiEscape;
            transmit[encodedLength++] = escaped(byte);
        }
        else
        {
            transmit[encodedLength++] = byte;
        }
    }

    // Twice as many bytes are clocked as wanted, since each one may arrive escaped or be padded
    // with idle bytes.
    const unsigned clocked = 2 * aReceiveLength;
    mLastSpiResult = spi_transfer(encodedLength, clocked);
    // After a failed command phase the receive buffer still holds an earlier response: nothing new arrived.
    if (mLastSpiResult < 0)
    {
        // After a failed command phase the receive buffer still holds an earlier response, so
        // nothing is decoded.
        return 0;
    }
    const unsigned char* received = mReceiveBuffer.get();
    unsigned stored = 0;
    for (unsigned index = 0; index < clocked && stored < aReceiveLength; ++index)
    {
        // Idle bytes are what the bridge sends while it has nothing to answer, so they are
        // skipped.
        if (received[index] == kSpiIdle)
        {
            continue;
        }
        if (received[index] == kSpiEscape)
        {
            // An escape byte in the last clocked position has no partner and is dropped.
            if (++index == clocked)
            {
                break;
            }
            apReceived[stored++] = escaped(received[index]);
        }
        else
        {
            apReceived[stored++] = received[index];
        }
    }
    // This may be fewer than aReceiveLength when the bridge sends idle bytes or escapes.
    return stored;
}

int tcSPIMMMasterBridge::spi_transfer(unsigned int aTransmitLength, unsigned int aReceiveLength)
{
    // This happens when initialize() opened no device.
    if (mDescriptor < 0)
    {
        printTransferMessage("No spidev file opened");
        return -1;
    }

    // Chip select is released after each message (cs_change 0), which ends the command phase for the bridge.
    spi_ioc_transfer message{};
    // The first message only transmits (rx_buf stays 0); releasing chip select afterwards ends the
    // command phase.
    message.tx_buf = reinterpret_cast<std::uintptr_t>(mTransmitBuffer.get());
    message.len = aTransmitLength;
    message.speed_hz = kSpeedHz;
    message.bits_per_word = kBitsPerWord;
    int result = platform::sys().ioctl(mDescriptor, SPI_IOC_MESSAGE(1), &message);
    if (result < 0)
    {
        printTransferMessage("error transmitting command packet");
        return result;
    }

    // The encoded command has already gone out, so the transmit buffer is refilled with idle
    // bytes, which the bridge receives while its response is clocked in.
    std::memset(mTransmitBuffer.get(), kSpiIdle, aReceiveLength);
    std::memset(mReceiveBuffer.get(), kSpiIdle, aReceiveLength);
    message.rx_buf = reinterpret_cast<std::uintptr_t>(mReceiveBuffer.get());
    message.len = aReceiveLength;
    result = platform::sys().ioctl(mDescriptor, SPI_IOC_MESSAGE(1), &message);
    if (result < 0)
    {
        printTransferMessage("error getting response packet");
    }
    // A nonnegative result means both messages went out; exchangeBytes checks only its sign.
    return result;
}
