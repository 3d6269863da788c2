// tcTestBoard: a sensor board on GPIO lines, SPI and the converter that exercises the framework's paths for camsim.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "framekit/multiple_roi_sensor.h"
#include "framekit/observer.h"
#include "framekit/sensor_board.h"

namespace RozEdarur
{

// Register-file words: 0x3A000 frame interval, 0x3A004 exposure, 0x3A020 published at initialize,
// 0x3A040 vertical binning (observed), 0x3A100 count of trigger edges handled while capturing.
// On the hardware: power drives XRESET and MCLK_ENABLE, poke writes a sensor register over SPI, getTemperature(N)
// answers the voltage at converter input N (a stand-in for a temperature sensor).
class tcTestBoard : public tcSensorBoard, public tcMultipleROISensor
{
public:
    explicit tcTestBoard(const std::string& aDevice);
    ~tcTestBoard() override;

    tcAbstractHandler* getCustomHandlers(tcAbstractHandler* aParent,
                                         std::map<std::string, tcAbstractHandler*>* aCommands) override;
    int GetCameraInfo(tsCameraInfo* aInfo) override;
    int initialize() override;
    int setExposure(int aExposureMicroS) override;
    int getExposure() override { return mExposure; }
    int getMinFrameIntervalMicroS() override { return 1000; }
    int setFrameInterval(int aIntervalMicroS) override;
    int getFrameInterval() override { return mFrameInterval; }
    int setROI(ROI aRegion) override;
    ROI getROI() override { return mRegion; }
    ROI getImageROI() override { return mRegion; }
    int getVerticalBin() override { return mVerticalBin; }
    int setTrigger(teTriggerMode aMode) override;
    teTriggerMode getTrigger() override { return mTrigger; }
    bool isCapturing() override { return mCapturing; }
    int start() override;
    int stop() override;
    std::string getVersion() override;
    std::string getTemperature(int aSensorIndex) override;
    int power(bool aOn) override;
    int poke(int aReg, int aValue) override;
    void Handler(unsigned int aPin, unsigned int aValue) override;
    int programMultipleROI() override;

private:
    // Vertical binning through register-file word 0x3A040.
    class tcRegFileObs : public tcObserver
    {
    public:
        explicit tcRegFileObs(tcTestBoard* aBoard)
            : mBoard(aBoard)
        {
        }
        void update(tsUpdate aNotification) override;

    private:
        tcTestBoard* mBoard;
    };

    std::string mDevice;
    Corvid::tcGpioSingle mReset;
    Corvid::tcGpioSingle mClockEnable;
    int mExposure = 0;
    int mFrameInterval = 0;
    int mVerticalBin = 1;
    ROI mRegion{0, 0, 640, 480};
    std::atomic<teTriggerMode> mTrigger{eeFreeRunning};
    std::atomic<bool> mCapturing{false};
    std::atomic<std::uint32_t> mEdgesHandled{0};
    tcRegFileObs mObserver{this};
};

}  // namespace RozEdarur
