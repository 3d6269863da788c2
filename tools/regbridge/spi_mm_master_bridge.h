// tcSPIMMMasterBridge: client of the FPGA's SPI-to-memory-mapped-bus bridge, in three layers over spidev.
#pragma once

#include <memory>
#include <string>

class tcSPIMMMasterBridge
{
public:
    // Transaction codes of the request packet.
    static constexpr unsigned kWriteFixedAddress = 0x00;
    static constexpr unsigned kWriteIncrementingAddress = 0x04;
    static constexpr unsigned kReadFixedAddress = 0x10;
    static constexpr unsigned kReadIncrementingAddress = 0x14;

    // Every SPI message runs at this clock and word size; the device's own settings are left alone.
    static constexpr unsigned kSpeedHz = 5000000;
    static constexpr unsigned kBitsPerWord = 8;

    // No I/O: the device is opened by initialize(). Every system call goes through the seam (platform::sys()).
    tcSPIMMMasterBridge(std::string aDevicePath, unsigned aBufferSize);
    virtual ~tcSPIMMMasterBridge();
    tcSPIMMMasterBridge(const tcSPIMMMasterBridge&) = delete;
    tcSPIMMMasterBridge& operator=(const tcSPIMMMasterBridge&) = delete;

    // Opens the device (unless the path is empty), sets SPI mode 1 and allocates every buffer a transaction
    // needs: 0, -1 or the failing ioctl's result, -2 when the buffers cannot be allocated.
    int initialize();

    // spidev refuses a message beyond its buffer of 4096 bytes (EMSGSIZE); framing and escaping may make the SPI
    // bytes of a transaction four times its data and header: the largest data size that always fits (well inside
    // the 16 bits of size that the request header carries).
    static constexpr unsigned kSpidevMessageLimit = 4096;
    static constexpr unsigned kMaxSpidevDataSize = kSpidevMessageLimit / 4 - 10;

    // One read or write of aSize bytes (at most the buffer size and kMaxSpidevDataSize) at aAddress: 0, or -1 with
    // nothing sent for an unknown code, a size beyond the buffers or spidev's message, or before initialize()
    // allocated them.
    int transaction(unsigned aCode, unsigned aSize, unsigned aAddress, unsigned char* apData);

    // Frames aLength packet bytes (at most buffer size + 8), sends them and unframes up to aResponseLength
    // response bytes (at most buffer size + 8) into apResponse. Always 0.
    int packet_transfer(unsigned aLength, const unsigned char* apPacket, unsigned aResponseLength,
                        unsigned char* apResponse);

    // Escapes aLength bytes for SPI, clocks 2 x aReceiveLength bytes back and stores at most aReceiveLength of
    // them, idle bytes removed, into apReceived. Always 0.
    int byte_transfer(unsigned aLength, const unsigned char* apBytes, unsigned aReceiveLength,
                      unsigned char* apReceived);

    // Command phase from the transmit buffer, then aReceiveLength idle bytes clocked into the receive buffer:
    // the last spidev call's result, or -1 when no device is open.
    virtual int spi_transfer(unsigned int aTransmitLength, unsigned int aReceiveLength);

    // Whether the last transaction's SPI exchange succeeded and its whole response arrived. The layers report
    // success regardless, so this is how a caller tells a confirmed access from a lost one.
    bool lastTransactionComplete() const { return mLastTransactionComplete; }

private:
    // The work of byte_transfer; returns how many bytes it stored.
    unsigned exchangeBytes(unsigned aLength, const unsigned char* apBytes, unsigned aReceiveLength,
                           unsigned char* apReceived);
    // The work of packet_transfer; returns how many response bytes it stored.
    unsigned exchangePacket(unsigned aLength, const unsigned char* apPacket, unsigned aResponseLength,
                            unsigned char* apResponse);

    std::string mDevicePath;
    int mDescriptor = -1;
    unsigned mBufferSize;
    std::unique_ptr<unsigned char[]> mCommandBuffer;        // S + 8: request header and write data
    std::unique_ptr<unsigned char[]> mWriteResponseBuffer;  // S + 8: response packet of a write
    std::unique_ptr<unsigned char[]> mFramedBuffer;         // 2 x (S + 10): request after framing
    std::unique_ptr<unsigned char[]> mUnframedBuffer;       // 2 x (S + 10): response without SPI idle/escapes
    std::unique_ptr<unsigned char[]> mTransmitBuffer;       // 4 x (S + 10): bytes sent on SPI
    std::unique_ptr<unsigned char[]> mReceiveBuffer;        // 4 x (S + 10): bytes received on SPI
    int mLastSpiResult = 0;
    bool mLastTransactionComplete = false;
};
