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
    tcSensorBoard(int numIOPins, unsigned fpgaBase, unsigned fpgaLength, int triggerPinCount, int* triggerPins);
    ~tcSensorBoard() override;

    // Ignores register-file notifications; boards that react register an observer of their own.
    void update(tsUpdate notification) override;
    // Builds the board's command handlers in front of parent and returns the new head of the chain;
    // the caller owns the handlers it did not pass in. Here: a tcClockHandler.
    virtual tcAbstractHandler* getCustomHandlers(tcAbstractHandler* parent,
                                                 std::map<std::string, tcAbstractHandler*>* commands);
    virtual bool resetFpga();
    // The first word of the FPGA register range (its version), read through /dev/mem on the system seam; -1 when
    // unreadable.
    virtual int fpgaVersion();
    virtual int GetCameraInfo(tsCameraInfo* info) = 0;
    virtual int calibrate();
    virtual int whiteLevelCalibrate();
    virtual int setClockSetting(int setting);
    virtual int getClockSetting(int& setting);
    // Captures request.frames frames: start(), then stop() once started.
    virtual int snap(tsCaptureRequest request);
    virtual int initialize() = 0;
    virtual int setExposure(int exposureMicroS) = 0;
    virtual int getExposure() = 0;
    virtual int getMinFrameIntervalMicroS() = 0;
    virtual int setFrameInterval(int intervalMicroS) = 0;
    virtual int getFrameInterval() = 0;
    virtual int setROI(ROI region) = 0;
    virtual ROI getROI() = 0;
    virtual ROI getImageROI() = 0;
    virtual int setVerticalBin(int factor);
    virtual int getVerticalBin();
    virtual int setHorizontalBin(int factor);
    virtual int getHorizontalBin();
    virtual int setShutterMode(teShutterMode mode);
    virtual teShutterMode getShutterMode();
    virtual int setBPP(teBPPMode mode);
    virtual int setColor(bool color);
    virtual int setTestPattern(teTestPattern pattern);
    virtual teTestPattern getTestPattern();
    virtual int setTrigger(teTriggerMode mode);
    virtual teTriggerMode getTrigger();
    virtual int peek(int reg, int* value);
    virtual int poke(int reg, int value);
    virtual int validate();
    virtual bool isCapturing() = 0;
    virtual int start() = 0;
    virtual int stop() = 0;
    virtual std::string getTemperature(int sensorIndex);
    // getTemperature(0) and getTemperature(1) read as numbers (0 when not numeric).
    virtual float getTempCelsius();
    virtual float getBoardTempCelsius();
    virtual std::string getVersion() = 0;
    virtual int save(int slot);
    virtual int recall(int slot);
    // The I/O connector: pins 0 .. numIOPins-1, direction 1 output, 0 input; values read back through
    // the inverter setting. Answer eeArgumentOutOfRange for a pin outside the connector.
    virtual int setIODirection(int pin, int output);
    virtual int setIOValue(int pin, int value);
    virtual int setIOInverter(int pin, int inverted);
    virtual int power(bool on);
    virtual int getIODirection();
    virtual int getIOValue();
    virtual int getNumPins();
    virtual int setMirroring(bool horizontal, bool vertical);
    virtual int getMirroring(bool vertical, bool* mirrored);
    virtual int setAnalogGain(int gain);
    virtual int getAnalogGain(int* gain);
    virtual int setBlackLevel(int level);
    virtual int getBlackLevel(int* level);
    virtual int setFanMode(int mode);
    virtual int getFanMode(int* mode);
    virtual int setCoolerTarget(int celsius);
    virtual int getCoolerTarget(int* celsius);
    virtual int setLedState(int state);
    virtual tcStreamer* getStreamer();
    virtual tcTimestamp* getTimestamper();
    virtual void setTimestamper(tcTimestamp* timestamper);
    virtual tcSensorBoard* self();
    // Trigger-input notifications, delivered on the framework's edge-delivery thread. Ignored here.
    void Handler(unsigned int pin, unsigned int value) override;
    // Answers true; sets skip to whether frames are produced only on demand (not free-running).
    virtual bool GetSkipFrames(bool& skip);

    void updateStatus(tcStatusReporter::teStatus level, const char* text);
    void updateStatusFMT(tcStatusReporter::teStatus level, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // At level eeProgress.
    void updateStatusFMT(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reports go to standard output until another reporter is set; the reporter must outlive the board.
    void setStatusReporter(tcStatusReporter* reporter);

    const std::vector<unsigned>& triggerPins() const { return mTriggerPins; }
    // The trigger input's GPIO: the board arms its first pin (SetEdge), the framework waits on it.
    Corvid::tcGpio& triggerGpio() { return mGpio; }
    unsigned fpgaBase() const { return mFpgaBase; }
    unsigned fpgaLength() const { return mFpgaLength; }

protected:
    // The board lock: recursive and robust; whoever locks it handles EOWNERDEAD (pthread_mutex_consistent).
    pthread_mutex_t mBoardMutex;
    Corvid::tcGpio mGpio;
    std::vector<unsigned> mTriggerPins;
    tcStreamer mStreamer;

private:
    void reportFormatted(tcStatusReporter::teStatus level, const char* format, va_list arguments)
        __attribute__((format(printf, 3, 0)));
    bool isIOPin(int pin) const { return pin >= 0 && pin < mNumIOPins; }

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
