// The emulated system's call log as a device's tests read it: each call by the name the test's enumeration gives.
#pragma once

#include "emulator/emulated_system.h"

#include <algorithm>
#include <utility>
#include <vector>

// teDeviceCall names eeOpen, eeClose and eeOther; aIoctls names the device's ioctl requests. Any other request, and
// every other call (read, write, mmap, ...), is eeOther.
template <typename teDeviceCall>
std::vector<teDeviceCall> deviceCalls(const std::vector<emu::tsCallRecord>& aLog,
                                      const std::vector<std::pair<unsigned long, teDeviceCall>>& aIoctls)
{
    std::vector<teDeviceCall> calls;
    calls.reserve(aLog.size());
    for (const emu::tsCallRecord& record : aLog)
    {
        teDeviceCall call = teDeviceCall::eeOther;
        if (record.call == emu::teCall::eeOpen)
        {
            call = teDeviceCall::eeOpen;
        }
        else if (record.call == emu::teCall::eeClose)
        {
            call = teDeviceCall::eeClose;
        }
        else if (record.call == emu::teCall::eeIoctl)
        {
            const auto named = std::find_if(aIoctls.begin(), aIoctls.end(),
                                            [&record](const auto& aIoctl) { return aIoctl.first == record.request; });
            call = named != aIoctls.end() ? named->second : teDeviceCall::eeOther;
        }
        calls.push_back(call);
    }
    return calls;
}

// How often aCall is among aCalls.
template <typename teDeviceCall>
int countOf(const std::vector<teDeviceCall>& aCalls, teDeviceCall aCall)
{
    return static_cast<int>(std::count(aCalls.begin(), aCalls.end(), aCall));
}
