// tcPluginLibrary: a sensor-board plug-in loaded from its shared object, and the boards it makes.
#pragma once

#include <memory>
#include <string>

#include "framekit/sensor_board.h"

namespace RozEdarur
{

class tcPluginLibrary
{
public:
    // Loads the shared object (RTLD_NOW | RTLD_LOCAL) and finds makeSensor and sensorType;
    // throws std::runtime_error with the loader's message when either fails.
    explicit tcPluginLibrary(const std::string& aPath);
    ~tcPluginLibrary();
    tcPluginLibrary(const tcPluginLibrary&) = delete;
    tcPluginLibrary& operator=(const tcPluginLibrary&) = delete;

    int sensorType() const;
    // The plug-in's makeSensor(device); deleting the board goes through its virtual destructor.
    // Delete every board before the library.
    std::unique_ptr<tcSensorBoard> makeSensor(const char* aDevice) const;

private:
    using tfMakeSensor = tcSensorBoard* (*)(const char*);
    using tfSensorType = int (*)();

    void* mHandle;
    tfMakeSensor mMakeSensor = nullptr;
    tfSensorType mSensorType = nullptr;
};

}  // namespace RozEdarur
