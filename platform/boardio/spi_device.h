// tcSPIDevice: one Linux spidev node, its settings and single-transfer writes.
#pragma once

#include <cstdint>
#include <string>

#include "sys/system.h"

// The settings of an SPI device as spidev reports and accepts them.
struct tsSPIConfiguration
{
    std::uint32_t mode = 0;        // SPI_MODE_0..3 and the other spidev mode flags
    std::uint8_t lsbFirst = 0;     // bit order within a word: 0 sends the most significant bit first
    std::uint8_t bitsPerWord = 0;  // 0 is the device's default of 8
    std::uint32_t speedHz = 0;     // clock rate; 0 leaves the device's maximum in force
};

class tcSPIDevice
{
public:
    // Opens the node through aSystem, which must outlive the device; a node that cannot be opened is logged in
    // perror's form and leaves the device closed.
    explicit tcSPIDevice(std::string aPath, platform::tcSystem& aSystem = platform::sys());
    ~tcSPIDevice();
    tcSPIDevice(const tcSPIDevice&) = delete;
    tcSPIDevice& operator=(const tcSPIDevice&) = delete;

    bool isOpen() const;
    // The device's current settings; a setting that cannot be read keeps its value from the last call.
    tsSPIConfiguration getConfiguration();
    // True when the device accepted every setting; writes then use its word length and clock rate.
    bool setConfiguration(tsSPIConfiguration& aConfiguration);
    // Sends aLength bytes in one transfer; the number of bytes sent, or -1.
    long write(char* apData, long aLength);

private:
    platform::tcSystem& mSystem;
    std::string mPath;
    int mDescriptor;
    tsSPIConfiguration mConfiguration;
};
