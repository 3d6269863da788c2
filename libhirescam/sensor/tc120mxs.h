// tc120MXS: the Canon 120MXS image sensor, driven over write-only SPI with a shadow copy of its registers.
#pragma once

#include "boardio/ads7828.h"
#include "boardio/gpio.h"
#include "boardio/mutex.h"
#include "boardio/spi_device.h"
#include "sensor/register_field.h"
#include "sensor/sensor_result.h"
#include "sys/board_seam.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

// The line number of a device-tree GPIO name on aSystem (negative when missing), logged.
int GetPinFromDTName(const char* apName, platform::tcSystem& aSystem = platform::sys());

class INIReader;

class tc120MXS
{
public:
    enum teFrameState : std::int32_t
    {
        eeFrameStateIdle = 0,
        eeFrameStateFullInterval = 1,
        eeFrameStateRejected = 2,
        eeFrameStateUnused = 3,
        eeFrameStateStartLine = 4,
    };
    enum teGain : std::uint32_t
    {
        eeGain3 = 3,
        eeGain7 = 7,
        eeGain12 = 12,
        eeGain13 = 13,
        eeGain15 = 15,
    };
    enum teTestPattern : std::uint32_t
    {
        eeTestPatternOff = 0,
        eeTestPattern1 = 1,
        eeTestPattern2 = 2,
        eeTestPattern3 = 3,
        eeTestPattern4 = 4,
    };

    // Throws std::runtime_error when a control line is missing from the device tree: the sensor could be
    // neither reset nor clocked. Its devices and lines are reached through aSeam's system, which must outlive the
    // sensor; its supply limits and register script are read from aSeam's directory.
    explicit tc120MXS(const std::string& aSpiPath, const platform::tsBoardSeam& aSeam = platform::processSeam());
    virtual ~tc120MXS();
    tc120MXS(const tc120MXS&) = delete;
    tc120MXS& operator=(const tc120MXS&) = delete;

    // Register access. Every operation takes the (recursive) register lock, so shadow reads never race writes.
    // The writes answer done, or eeNotSent with the register when the frame did not go out on the SPI device.
    tsSensorResult writeRegister(std::uint16_t aAddress, std::uint32_t aValue);
    // For callers that already hold the register lock.
    tsSensorResult writeRegisterUnlocked(std::uint16_t aAddress, std::uint32_t aValue);
    // Done with the shadow value in aValue, or eeNeverWritten with aValue untouched.
    tsSensorResult readShadowRegister(std::uint16_t aAddress, std::uint32_t& aValue);
    tsSensorResult setRegisterField(const sensor120mxs::tsField& aField, std::uint32_t aValue);
    // Fields of one register (at least one), set in one frame.
    tsSensorResult setRegisterFields(std::initializer_list<sensor120mxs::tsFieldValue> aFields);
    std::uint32_t getRegisterField(const sensor120mxs::tsField& aField);

    // The power-up, in two steps because the board sets its frame pulse between them. powerUp: SPI port, reset,
    // supplies; done, eeSpiSettingsRefused, eeSupplyOutOfLimits or eeConverterUnreadable. An SPI device that is not
    // open is no result but std::runtime_error("Failed to open spidev"): nothing can follow.
    tsSensorResult powerUp();
    // Master clock on, then the register script 120MXS_registers.txt.
    void SensorInitRegisters();
    void powerDown();

    // aPath is named in the seam's directory. Throws std::exception at a line that cannot be read.
    void writeRegistersFromFile(const std::string& aPath);

    // Timing, readout window and modes: setters answer done, eeRefused for a value they refuse (nothing written),
    // or eeNotSent.
    void setMClockMhz(float aMHz);
    tsSensorResult setHorizontalPeriod(std::uint16_t aPeriod);
    std::uint16_t getHorizontalPeriod();
    tsSensorResult setExposureStartLine(std::uint16_t aLine);
    std::uint16_t getExposureStartLine();
    tsSensorResult setVerticalMode(std::uint32_t aMode);
    std::uint32_t getVerticalMode();
    // Whether aValue is one of the teGain codes, for callers that hold a bare number.
    static bool isGain(std::uint32_t aValue);
    tsSensorResult setGain(teGain aGain);
    std::uint32_t getGain();
    tsSensorResult setFrameState(teFrameState aState);
    std::uint32_t getFrameState();
    void resetShutter_PSETM(bool aReset);
    tsSensorResult setTestPattern(teTestPattern aPattern);
    tsSensorResult setROIArea(std::uint16_t aStartRow, std::uint16_t aEndRow);
    std::chrono::microseconds getFrameReadoutTime();
    std::chrono::microseconds getOverheadTime();
    tsSensorResult setFrameInterval(std::chrono::microseconds aInterval);
    // Never refuses: the exposure is fitted to the frame interval. Done, or eeNotSent.
    tsSensorResult setExposure(std::chrono::microseconds aRequested);
    std::chrono::microseconds getExposure() const { return mExposure; }
    teFrameState captureFrameState() const { return mCaptureFrameState; }
    tsSensorResult setBin(std::uint16_t) { return tsSensorResult::done(); }
    void setTestSigEnable(bool) {}

private:
    // powerUp's steps: the SPI settings (whether the device took them), and the supplies against their limits.
    bool configureSpi();
    tsSensorResult checkSupplies(const INIReader& aLimits);
    // Ends the supply check when a conversion failed, with its reason.
    tsSensorResult converterUnreadable(std::uint32_t aChannel);
    // Line time in microseconds, or 0 when no usable master clock is set.
    float lineTime();

    platform::tsBoardSeam mSeam;
    float mMasterClockMHz = 0.0F;
    std::chrono::microseconds mFrameInterval{0};
    // Chosen by setExposure under the board's lock, read by the board's start() without it.
    std::atomic<teFrameState> mCaptureFrameState{eeFrameStateIdle};
    Corvid::tcADS7828 mAdc;
    tcSPIDevice mSpi;
    tcMutex mRegisterLock;
    std::map<std::uint16_t, std::uint32_t> mShadow;
    std::chrono::microseconds mExposure{0};
    Corvid::tcGpioSingle mReset;
    Corvid::tcGpioSingle mClockEnable;
};
