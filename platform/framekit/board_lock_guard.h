// tcBoardLockGuard: holds a board's robust lock for one scope, taking it over when its previous owner died.
#pragma once

#include "logsink/log.h"

#include <pthread.h>

#include <cerrno>

namespace RozEdarur
{

LOG_DECLARE_CATEGORY(Framework)

class tcBoardLockGuard
{
public:
    // A lock whose owner died is marked consistent; if that fails, the failure is reported and the caller goes
    // on as the owner anyway, as the board's state is still the best there is.
    explicit tcBoardLockGuard(pthread_mutex_t& aMutex)
        : mMutex(aMutex)
    {
        if (pthread_mutex_lock(&mMutex) == EOWNERDEAD && pthread_mutex_consistent(&mMutex) != 0)
        {
            platform::logSystemError(logCategoryFramework(), "pthread_mutex_consistent failed");
        }
    }
    ~tcBoardLockGuard() { pthread_mutex_unlock(&mMutex); }
    tcBoardLockGuard(const tcBoardLockGuard&) = delete;
    tcBoardLockGuard& operator=(const tcBoardLockGuard&) = delete;

private:
    pthread_mutex_t& mMutex;
};

}  // namespace RozEdarur
