// Loading a sensor-board plug-in with the dynamic loader.
#include "framekit/plugin_library.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace RozEdarur
{

namespace
{

void* findSymbol(void* aHandle, const char* aName)
{
    dlerror();
    void* symbol = dlsym(aHandle, aName);
    const char* error = dlerror();
    if (error != nullptr)
    {
        throw std::runtime_error(error);
    }
    if (symbol == nullptr)
    {
        throw std::runtime_error(std::string(aName) + " is null");
    }
    return symbol;
}

// Converts a data pointer from dlsym to a function pointer, which ISO C++ does not allow by a cast.
template <typename Function>
Function asFunction(void* aSymbol)
{
    Function function;
    static_assert(sizeof function == sizeof aSymbol, "function and data pointers differ in size");
    std::memcpy(&function, &aSymbol, sizeof function);
    return function;
}

}  // namespace

tcPluginLibrary::tcPluginLibrary(const std::string& aPath)
    : mHandle(dlopen(aPath.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (mHandle == nullptr)
    {
        throw std::runtime_error(dlerror());
    }
    try
    {
        mMakeSensor = asFunction<tfMakeSensor>(findSymbol(mHandle, "makeSensor"));
        mSensorType = asFunction<tfSensorType>(findSymbol(mHandle, "sensorType"));
    }
    catch (...)
    {
        dlclose(mHandle);
        throw;
    }
}

tcPluginLibrary::~tcPluginLibrary() { dlclose(mHandle); }

int tcPluginLibrary::sensorType() const { return mSensorType(); }

std::unique_ptr<tcSensorBoard> tcPluginLibrary::makeSensor(const char* aDevice) const
{
    return std::unique_ptr<tcSensorBoard>(mMakeSensor(aDevice));
}

}  // namespace RozEdarur
