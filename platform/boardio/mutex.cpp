// tcMutex: robust, so a thread that dies holding it does not block the others for ever.
#include "boardio/mutex.h"

#include "logsink/log.h"

#include <cerrno>

namespace
{

// Each tcMutex logs under its own category, so a failed recovery in lock() can be told apart from
// other errors.
LOG_DEFINE_CATEGORY(Mutex)

}  // namespace

tcMutex::tcMutex(bool aRecursive)
    : mMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // With the robust attribute, a lock whose owner died returns EOWNERDEAD instead of blocking
    // for ever. lock() handles that case.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attributes, aRecursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
    pthread_mutex_init(&mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

tcMutex::~tcMutex() { pthread_mutex_destroy(&mMutex); }

int tcMutex::lock()
{
    const int locked = pthread_mutex_lock(&mMutex);
    if (locked != EOWNERDEAD)
    {
        return locked;
    }
    // After EOWNERDEAD the caller already holds the mutex. Marking it consistent lets later locks
    // succeed again; unlocking without this would leave it unusable.
    const int recovered = pthread_mutex_consistent(&mMutex);
    if (recovered != 0)
    {
        // pthread calls return their error rather than setting errno. It is copied into errno so
        // the perror-style log names it.
        errno = recovered;
        platform::logSystemError(logCategoryMutex(), "pthread_mutex_consistent failed");
        return recovered;
    }
    // Once recovered, the caller holds a working lock, the same outcome as an ordinary successful
    // lock.
    return 0;
}

int tcMutex::unlock() { return pthread_mutex_unlock(&mMutex); }
