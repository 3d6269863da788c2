// tc120MXSSensorBoard: the camera framework's board object for the 120MXS sensor and its FPGA cores.
#pragma once

#include "fpga/fpga_120mxs.h"
#include "framekit/multiple_roi_sensor.h"
#include "framekit/sensor_board.h"
#include "sensor/tc120mxs.h"
#include "sys/board_seam.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class INIReader;

namespace RozEdarur
{

class tc120MXSSensorBoard : public tcSensorBoard, public tcMultipleROISensor
{
public:
    // The board and its members reach the hardware through aSeam's system, which must outlive the board, and read
    // their files from its directory; the framework's entry point gives the process's.
    explicit tc120MXSSensorBoard(const std::string& aDevice,
                                 const platform::tsBoardSeam& aSeam = platform::processSeam());
    ~tc120MXSSensorBoard() override;
    tc120MXSSensorBoard(const tc120MXSSensorBoard&) = delete;
    tc120MXSSensorBoard& operator=(const tc120MXSSensorBoard&) = delete;

    // Overrides in the order of the framework's table.
    tcAbstractHandler* getCustomHandlers(tcAbstractHandler* apParent,
                                         std::map<std::string, tcAbstractHandler*>* apCommands) override;
    bool resetFpga() override;
    int GetCameraInfo(tsCameraInfo* apInfo) override;
    int setClockSetting(int aSetting) override;
    int getClockSetting(int& aSetting) override;
    int initialize() override;
    int setExposure(int aExposureMicroS) override;
    int getExposure() override;
    int getMinFrameIntervalMicroS() override;
    int setFrameInterval(int aIntervalMicroS) override;
    int getFrameInterval() override;
    int setROI(ROI aRegion) override;
    ROI getROI() override;
    ROI getImageROI() override;
    int setVerticalBin(int aFactor) override;
    int getVerticalBin() override;
    int setHorizontalBin(int aFactor) override;
    int getHorizontalBin() override;
    int setShutterMode(teShutterMode aMode) override;
    teShutterMode getShutterMode() override;
    int setBPP(teBPPMode aMode) override;
    int setColor(bool aColor) override;
    int setTestPattern(teTestPattern aPattern) override;
    teTestPattern getTestPattern() override;
    int setTrigger(teTriggerMode aMode) override;
    teTriggerMode getTrigger() override;
    int peek(int aRegister, int* apValue) override;
    int poke(int aRegister, int aValue) override;
    int validate() override;
    bool isCapturing() override;
    int start() override;
    int stop() override;
    std::string getTemperature(int aSensorIndex) override;
    std::string getVersion() override;
    int save(int aSlot) override;
    int recall(int aSlot) override;
    int power(bool aOn) override;
    int setMirroring(bool aHorizontal, bool aVertical) override;
    int getMirroring(bool aVertical, bool* apMirrored) override;
    int setAnalogGain(int aGain) override;
    int getAnalogGain(int* apGain) override;
    int setBlackLevel(int aLevel) override;
    int getBlackLevel(int* apLevel) override;
    int setFanMode(int aMode) override;
    int getFanMode(int* apMode) override;
    int setCoolerTarget(int aCelsius) override;
    int getCoolerTarget(int* apCelsius) override;
    int setLedState(int aState) override;
    void Handler(unsigned int aPin, unsigned int aValue) override;
    bool GetSkipFrames(bool& aSkip) override;
    int programMultipleROI() override;

private:
    // Reacts to register-file writes: gain, bias subtraction and the vertical binning factor.
    class tcRegFileObs : public tcObserver
    {
    public:
        explicit tcRegFileObs(tc120MXSSensorBoard* apBoard)
            : mpBoard(apBoard)
        {
        }
        void update(tsUpdate aNotification) override;

    private:
        void changeVerticalBinning(std::uint32_t aFactor);

        tc120MXSSensorBoard* mpBoard;
    };

    // The steps of initialize(), in its order. Those that can fail answer in their layer's result; initialize()
    // turns a failure into its own result.
    tsFpgaResult initializeFpga(const INIReader& aConfig);
    // The frame pulse before the sensor's own timing is known; a refused setting is reported, not fatal.
    void setStartFramePulse();
    // The sensor's whole power-up: supplies and reset, frame pulse polarity, clock and register script.
    tsSensorResult powerUpSensor();
    // Frame interval, exposure, region and binning from the configuration; answers the configured region.
    ROI applyConfiguredMode(const INIReader& aConfig);
    // The frame controller's link training (tcCanon120FrameCtrl::enableCore).
    tsFpgaResult trainLink();
    void loadBadPixelMap(const ROI& aConfigured);
    // Pixel format, gain and bias subtraction, set and published in the register file.
    void publishStartValues();

    // Capturing in external-trigger mode: an edge produces a frame.
    bool capturingTriggered() const;
    // The PWM core enabled from off, then the wait for its period's end (which brings the frame pulse) up to aTimeout.
    void startPwmPeriod(std::chrono::microseconds aTimeout);
    void setRegion(const ROI& aRegion);
    // Replaces the bits aField of the bias-subtract word with aValue: in the frame controller, or while a test
    // pattern shows in the saved word.
    void changeBiasSubtract(std::uint32_t aField, std::uint32_t aValue);
    // A sensor setting's result as the board's operations answer it: 0, 3 for a refused value, or 4 for a write
    // the sensor did not get, which is reported with its register.
    int sensorCode(const tsSensorResult& aResult);
    // True, with the error reported, when the FPGA cores are not mapped: the operation then answers its failure
    // result and touches no core.
    bool coresUnmapped();
    tcCanon120FrameCtrl& frameCtrl() { return mFpga.frameCtrl(); }

    platform::tsBoardSeam mSeam;
    tc120MXSFpga mFpga;
    tc120MXS mSensor;
    std::atomic<std::int64_t> mExposure{0};
    std::atomic<std::int64_t> mFrameInterval{0};
    // Read by Handler on the framework's edge-delivery thread without the board lock.
    std::atomic<teTriggerMode> mTriggerMode{eeFreeRunning};
    std::atomic<teTestPattern> mTestPattern{eeTestPatternOff};
    // Changed by register-file writes, which may come from another thread than the framework's calls.
    std::atomic<std::uint16_t> mVerticalBinning{1};
    std::atomic<bool> mCapturing{false};
    // Held whole by start(), stop(), setTrigger, setROI and a binning change: capture starts and ends between
    // whole calls, and the region and trigger mode change only while no capture runs, starts or ends.
    std::recursive_mutex mCaptureControl;
    // The frame pulse is used whole by start(), Handler and stop(), and a new interval's period is written under it:
    // a triggered frame still running on the interrupt thread can then neither end the pulse of a capture started
    // after it nor lose its pulses to stop(), and its waits are for periods of the length it read.
    std::mutex mFramePulseLock;
    // The region is four words that setROI (framework or register-file thread) replaces as a whole.
    mutable std::mutex mRegionLock;
    ROI mRegion;
    // Guarded by the board lock: register-file bias writes and test patterns change it from different threads.
    std::uint32_t mSavedBiasSubtract = 0;
    // The stream's buffer count before a triggered start doubled it; stop() restores it.
    std::optional<int> mBufferCountBeforeCapture;
    tcRegFileObs mRegFileObs;
};

}  // namespace RozEdarur
