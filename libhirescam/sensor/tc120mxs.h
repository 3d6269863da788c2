// tc120MXS: the Canon 120MXS image sensor, driven over write-only SPI with a shadow copy of its registers.
#pragma once

#include "boardio/ads7828.h"
#include "boardio/gpio.h"
#include "boardio/mutex.h"
#include "boardio/spi_device.h"
#include "framekit/enumerations.h"
#include "sensor/register_field.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

// The line number of a device-tree GPIO name (negative when missing), logged.
int GetPinFromDTName(const char* apName);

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
    // neither reset nor clocked.
    explicit tc120MXS(const std::string& aSpiPath);
    virtual ~tc120MXS();
    tc120MXS(const tc120MXS&) = delete;
    tc120MXS& operator=(const tc120MXS&) = delete;

    // A setter's result when a register write did not reach the sensor; the shadow copy holds the value all the same.
    static constexpr int kNotSent = RozEdarur::eeModeNotAccepted;

    // Register access. Every operation takes the (recursive) register lock, so shadow reads never race writes.
    // The writes answer whether the frame went out on the SPI device.
    bool writeRegister(std::uint16_t aAddress, std::uint32_t aValue);
    // For callers that already hold the register lock.
    bool writeRegisterUnlocked(std::uint16_t aAddress, std::uint32_t aValue);
    // readShadowRegister's results (the board's register peek reports "not found" on eeNeverWritten).
    enum teShadowRead : int
    {
        eeShadowRead = 0,     // the shadow value is in aValue
        eeNeverWritten = -1,  // aValue untouched
    };
    int readShadowRegister(std::uint16_t aAddress, std::uint32_t& aValue);
    bool setRegisterField(const sensor120mxs::tsField& aField, std::uint32_t aValue);
    // Fields of one register (at least one), set in one frame.
    bool setRegisterFields(std::initializer_list<sensor120mxs::tsFieldValue> aFields);
    std::uint32_t getRegisterField(const sensor120mxs::tsField& aField);
    // The register of the last write that did not reach the sensor, for the caller's report of a kNotSent.
    std::uint16_t lastUnsentRegister() const { return mLastUnsentRegister; }

    // powerUp's results (the board reports any but eePoweredUp as "Sensor powerup error!" and returns it). An SPI
    // device that is not open is no result but std::runtime_error("Failed to open spidev"): nothing can follow.
    enum tePowerUp : int
    {
        eePoweredUp = 0,
        eeSpiSettingsRefused = 1,
        // A supply out of its limits, or the converter that measures them could not be read.
        eeSupplyCheckFailed = -4,
    };
    int powerUp();
    void powerDown();

    // Register scripts.
    void SensorInitRegisters();
    // Throws std::exception at a line that cannot be read.
    void writeRegistersFromFile(const std::string& aPath);

    // Timing, readout window and modes: setters give 0, 3 for a value they refuse, or kNotSent.
    void setMClockMhz(float aMHz);
    int setHorizontalPeriod(std::uint16_t aPeriod);
    std::uint16_t getHorizontalPeriod();
    int setExposureStartLine(std::uint16_t aLine);
    std::uint16_t getExposureStartLine();
    int setVerticalMode(std::uint32_t aMode);
    std::uint32_t getVerticalMode();
    // Whether aValue is one of the teGain codes, for callers that hold a bare number.
    static bool isGain(std::uint32_t aValue);
    int setGain(teGain aGain);
    std::uint32_t getGain();
    int setFrameState(teFrameState aState);
    std::uint32_t getFrameState();
    void resetShutter_PSETM(bool aReset);
    int setTestPattern(teTestPattern aPattern);
    int setROIArea(std::uint16_t aStartRow, std::uint16_t aEndRow);
    std::chrono::microseconds getFrameReadoutTime();
    std::chrono::microseconds getOverheadTime();
    int setFrameInterval(std::chrono::microseconds aInterval);
    RozEdarur::teNackCode setExposure(std::chrono::microseconds aRequested);
    std::chrono::microseconds getExposure() const { return mExposure; }
    teFrameState captureFrameState() const { return mCaptureFrameState; }
    int setBin(std::uint16_t) { return 0; }
    void setTestSigEnable(bool) {}

private:
    // Ends the supply check when a conversion failed: eeSupplyCheckFailed, with its reason.
    int converterUnreadable();
    // Line time in microseconds, or 0 when no usable master clock is set.
    float lineTime();

    float mMasterClockMHz = 0.0F;
    std::chrono::microseconds mFrameInterval{0};
    // Chosen by setExposure under the board's lock, read by the board's start() without it.
    std::atomic<teFrameState> mCaptureFrameState{eeFrameStateIdle};
    Corvid::tcADS7828 mAdc;
    tcSPIDevice mSpi;
    tcMutex mRegisterLock;
    std::map<std::uint16_t, std::uint32_t> mShadow;
    std::atomic<std::uint16_t> mLastUnsentRegister{0};
    std::chrono::microseconds mExposure{0};
    Corvid::tcGpioSingle mReset;
    Corvid::tcGpioSingle mClockEnable;
};
