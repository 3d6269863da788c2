// tcMutex: a robust POSIX mutex that its owner locks and unlocks directly.
#pragma once

#include <pthread.h>

class tcMutex
{
public:
    // aRecursive: the owner may lock it again while holding it.
    explicit tcMutex(bool aRecursive);
    ~tcMutex();
    tcMutex(const tcMutex&) = delete;
    tcMutex& operator=(const tcMutex&) = delete;

    // The mutex itself, for owners that call pthread_mutex_lock and pthread_mutex_unlock on it.
    pthread_mutex_t* native() { return &mMutex; }
    // Locks; a mutex whose owner died holding it is made consistent again (a failure is logged in perror's form).
    // 0, or the error of the lock call.
    int lock();
    int unlock();

private:
    pthread_mutex_t mMutex;
};
