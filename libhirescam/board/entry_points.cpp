// The plug-in's two exported entry points, by plain unmangled names: the framework finds them with dlsym.
#include "board/sensor_board_120mxs.h"

#include <string>

namespace
{

// The framework's sensor-type number of this board.
constexpr int kSensorType = 8;

}  // namespace

extern "C" __attribute__((visibility("default"))) int sensorType() { return kSensorType; }

// A null device makes the string constructor throw std::logic_error before any board memory is taken.
extern "C" __attribute__((visibility("default"))) RozEdarur::tcSensorBoard* makeSensor(const char* apDevice)
{
    const std::string device(apDevice);
    return new RozEdarur::tc120MXSSensorBoard(device);
}
