// A minimal concrete board for the framework's tests: the board-specific operations do the least they can.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framekit/sensor_board.h"

namespace framekit_test
{

class tcMinimalBoard : public RozEdarur::tcSensorBoard
{
public:
    explicit tcMinimalBoard(int aNumIOPins = 4)
        : tcSensorBoard(aNumIOPins, 0xFF200000, 0x18000, 1, triggerPinList)
    {
    }

    int GetCameraInfo(RozEdarur::tsCameraInfo*) override { return 0; }
    int initialize() override { return 0; }
    int setExposure(int) override { return 0; }
    int getExposure() override { return 0; }
    int getMinFrameIntervalMicroS() override { return 0; }
    int setFrameInterval(int) override { return 0; }
    int getFrameInterval() override { return 0; }
    int setROI(RozEdarur::ROI) override { return 0; }
    RozEdarur::ROI getROI() override { return {}; }
    RozEdarur::ROI getImageROI() override { return {}; }
    bool isCapturing() override { return mCapturing; }
    int start() override
    {
        mCapturing = true;
        ++starts;
        return startResult;
    }
    int stop() override
    {
        mCapturing = false;
        ++stops;
        return 0;
    }
    std::string getVersion() override { return "minimal"; }
    int getClockSetting(int& aSetting) override
    {
        aSetting = 45;
        return 0;
    }
    int setClockSetting(int aSetting) override { return aSetting == 45 ? 0 : 3; }
    RozEdarur::teTriggerMode getTrigger() override { return trigger; }

    // Lets tests reach the protected board lock and stream object.
    pthread_mutex_t& boardMutex() { return mBoardMutex; }

    int startResult = 0;
    int starts = 0;
    int stops = 0;
    RozEdarur::teTriggerMode trigger = RozEdarur::eeFreeRunning;

private:
    // Static: the base reads the list before the members of this class exist.
    static inline int triggerPinList[1] = {7};
    bool mCapturing = false;
};

}  // namespace framekit_test
