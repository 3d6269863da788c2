// tcRegisterLockGuard: holds the sensor's register lock for a scope, recovering it from an owner that died.
#pragma once

#include "boardio/mutex.h"

class tcRegisterLockGuard
{
public:
    // tcMutex::lock marks a dead owner's mutex consistent (or reports why it could not) and goes on.
    explicit tcRegisterLockGuard(tcMutex& aMutex)
        : mMutex(aMutex)
    {
        mMutex.lock();
    }
    ~tcRegisterLockGuard() { mMutex.unlock(); }
    tcRegisterLockGuard(const tcRegisterLockGuard&) = delete;
    tcRegisterLockGuard& operator=(const tcRegisterLockGuard&) = delete;

private:
    tcMutex& mMutex;
};
