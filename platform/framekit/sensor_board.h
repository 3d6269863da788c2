// tcSensorBoard: the framework's base of every sensor board, the object a plug-in's makeSensor returns.
#pragma once

#include <pthread.h>

#include <cstdarg>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "boardio/gpio.h"
#include "framekit/abstract_handler.h"
#include "framekit/camera_info.h"
#include "framekit/enumerations.h"
#include "framekit/interrupt_handler.h"
#include "framekit/observer.h"
#include "framekit/roi.h"
#include "framekit/status_reporter.h"
#include "framekit/streamer.h"
#include "sys/system.h"

namespace RozEdarur
{

// The declaration order of the virtual operations is the order of the board's virtual table, on which
// plug-ins built against this header rely: append, never reorder.
class tcSensorBoard : public tcObserver, public tcInterruptHandler
{
public:
    // numIOPins: pins of the I/O connector (setIO..., getNumPins); fpgaBase, fpgaLength: the physical range
    // of the board's FPGA registers; triggerPinCount entries of triggerPins: the GPIO numbers of the
    // trigger input, the first of them the one edges are armed on. triggerPins may be null when the count is 0.
    // system: what the board's FPGA range and trigger input are reached through; it must outlive the board.
    tcSensorBoard(int aNumIOPins, unsigned aFpgaBase, unsigned aFpgaLength, int aTriggerPinCount, int* aTriggerPins,
                  platform::tcSystem& aSystem = platform::sys());
    ~tcSensorBoard() override;

    // Ignores register-file notifications; boards that react register an observer of their own.
    void update(tsUpdate aNotification) override;
    // Builds the board's command handlers in front of parent and returns the new head of the chain;
    // the caller owns the handlers it did not pass in. Here: a tcClockHandler.
    virtual tcAbstractHandler* getCustomHandlers(tcAbstractHandler* aParent,
                                                 std::map<std::string, tcAbstractHandler*>* aCommands);
    virtual bool resetFpga();
    // The first word of the FPGA register range (its version), read through /dev/mem on the board's system; -1 when
    // unreadable.
    virtual int fpgaVersion();
    virtual int GetCameraInfo(tsCameraInfo* aInfo) = 0;
    virtual int calibrate();
    virtual int whiteLevelCalibrate();
    virtual int setClockSetting(int aSetting);
    virtual int getClockSetting(int& aSetting);
    // Captures request.frames frames: start(), then stop() once started.
    virtual int snap(tsCaptureRequest aRequest);
    virtual int initialize() = 0;
    virtual int setExposure(int aExposureMicroS) = 0;
    virtual int getExposure() = 0;
    virtual int getMinFrameIntervalMicroS() = 0;
    virtual int setFrameInterval(int aIntervalMicroS) = 0;
    virtual int getFrameInterval() = 0;
    virtual int setROI(ROI aRegion) = 0;
    virtual ROI getROI() = 0;
    virtual ROI getImageROI() = 0;
    virtual int setVerticalBin(int aFactor);
    virtual int getVerticalBin();
    virtual int setHorizontalBin(int aFactor);
    virtual int getHorizontalBin();
    virtual int setShutterMode(teShutterMode aMode);
    virtual teShutterMode getShutterMode();
    virtual int setBPP(teBPPMode aMode);
    virtual int setColor(bool aColor);
    virtual int setTestPattern(teTestPattern aPattern);
    virtual teTestPattern getTestPattern();
    virtual int setTrigger(teTriggerMode aMode);
    virtual teTriggerMode getTrigger();
    virtual int peek(int aReg, int* aValue);
    virtual int poke(int aReg, int aValue);
    virtual int validate();
    virtual bool isCapturing() = 0;
    virtual int start() = 0;
    virtual int stop() = 0;
    virtual std::string getTemperature(int aSensorIndex);
    // getTemperature(0) and getTemperature(1) read as numbers (0 when not numeric).
    virtual float getTempCelsius();
    virtual float getBoardTempCelsius();
    virtual std::string getVersion() = 0;
    virtual int save(int aSlot);
    virtual int recall(int aSlot);
    // The I/O connector: pins 0 .. numIOPins-1, direction 1 output, 0 input; values read back through
    // the inverter setting. Answer eeArgumentOutOfRange for a pin outside the connector.
    virtual int setIODirection(int aPin, int aOutput);
    virtual int setIOValue(int aPin, int aValue);
    virtual int setIOInverter(int aPin, int aInverted);
    virtual int power(bool aOn);
    virtual int getIODirection();
    virtual int getIOValue();
    virtual int getNumPins();
    virtual int setMirroring(bool aHorizontal, bool aVertical);
    virtual int getMirroring(bool aVertical, bool* aMirrored);
    virtual int setAnalogGain(int aGain);
    virtual int getAnalogGain(int* aGain);
    virtual int setBlackLevel(int aLevel);
    virtual int getBlackLevel(int* aLevel);
    virtual int setFanMode(int aMode);
    virtual int getFanMode(int* aMode);
    virtual int setCoolerTarget(int aCelsius);
    virtual int getCoolerTarget(int* aCelsius);
    virtual int setLedState(int aState);
    virtual tcStreamer* getStreamer();
    virtual tcTimestamp* getTimestamper();
    virtual void setTimestamper(tcTimestamp* aTimestamper);
    virtual tcSensorBoard* self();
    // Trigger-input notifications, delivered on the framework's edge-delivery thread. Ignored here.
    void Handler(unsigned int aPin, unsigned int aValue) override;
    // Answers true; sets skip to whether frames are produced only on demand (not free-running).
    virtual bool GetSkipFrames(bool& aSkip);

    void updateStatus(tcStatusReporter::teStatus aLevel, const char* aText);
    void updateStatusFMT(tcStatusReporter::teStatus aLevel, const char* aFormat, ...)
        __attribute__((format(printf, 3, 4)));
    // At level eeProgress.
    void updateStatusFMT(const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
    // Reports go to standard output until another reporter is set; the reporter must outlive the board.
    void setStatusReporter(tcStatusReporter* aReporter);

    const std::vector<unsigned>& triggerPins() const { return mTriggerPins; }
    // The trigger input's GPIO: the board arms its first pin (SetEdge), the framework waits on it.
    Corvid::tcGpio& triggerGpio() { return mGpio; }
    unsigned fpgaBase() const { return mFpgaBase; }
    unsigned fpgaLength() const { return mFpgaLength; }

protected:
    // The board lock: recursive and robust; whoever locks it handles EOWNERDEAD (pthread_mutex_consistent).
    pthread_mutex_t mBoardMutex;
    platform::tcSystem& mSystem;
    Corvid::tcGpio mGpio;
    std::vector<unsigned> mTriggerPins;
    tcStreamer mStreamer;

private:
    void reportFormatted(tcStatusReporter::teStatus aLevel, const char* aFormat, va_list aArguments)
        __attribute__((format(printf, 3, 0)));
    bool isIOPin(int aPin) const { return aPin >= 0 && aPin < mNumIOPins; }

    int mNumIOPins;
    unsigned mFpgaBase;
    unsigned mFpgaLength;
    unsigned mIoDirection = 0;
    unsigned mIoValue = 0;
    unsigned mIoInverter = 0;
    tcTimestamp mDefaultTimestamper;
    tcTimestamp* mTimestamper = &mDefaultTimestamper;
    tcStatusReporter* mStatusReporter;
};

}  // namespace RozEdarur
