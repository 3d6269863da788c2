// tcMutex: recovery of a lock whose owner died holding it, and the recursive flag.
#include "boardio/mutex.h"
#include "tests/support/robust_lists.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace
{

void lockAndDie(tcMutex& aMutex)
{
    // The thread locks the mutex and exits without unlocking, leaving it owned by a thread that no
    // longer exists.
    std::thread owner([&aMutex] { pthread_mutex_lock(aMutex.native()); });
    owner.join();
}

TEST(tcMutexTest, LockRecoversFromAnOwnerThatDiedHoldingIt)
{
    REQUIRE_ROBUST_LISTS();
    tcMutex mutex(false);
    lockAndDie(mutex);
    // tcMutex::lock reports success even though the owner died, and leaves the mutex usable, as
    // the checks below show.
    EXPECT_EQ(mutex.lock(), 0);
    EXPECT_EQ(mutex.unlock(), 0);
    // Consistent again: it locks and unlocks as usual, and another thread can take it.
    EXPECT_EQ(mutex.lock(), 0);
    // A non-recursive mutex already held by this thread refuses a trylock from the same thread
    // with EBUSY.
    EXPECT_EQ(pthread_mutex_trylock(mutex.native()), EBUSY);
    EXPECT_EQ(mutex.unlock(), 0);
    std::thread other(
        [&mutex]
        {
            EXPECT_EQ(mutex.lock(), 0);
            EXPECT_EQ(mutex.unlock(), 0);
        });
    other.join();
}

TEST(tcMutexTest, DirectOwnersSeeTheDeadOwnerAndCanMakeItConsistent)
{
    REQUIRE_ROBUST_LISTS();
    tcMutex mutex(false);
    lockAndDie(mutex);
    // A raw lock after the owner's death returns EOWNERDEAD while granting the lock. Under POSIX,
    // pthread_mutex_consistent must come before unlocking, or the mutex becomes unrecoverable.
    ASSERT_EQ(pthread_mutex_lock(mutex.native()), EOWNERDEAD);
    EXPECT_EQ(pthread_mutex_consistent(mutex.native()), 0);
    EXPECT_EQ(pthread_mutex_unlock(mutex.native()), 0);
    EXPECT_EQ(pthread_mutex_lock(mutex.native()), 0);
    EXPECT_EQ(pthread_mutex_unlock(mutex.native()), 0);
}

TEST(tcMutexTest, RecursiveOneCanBeTakenAgainByItsOwner)
{
    tcMutex recursive(true);
    ASSERT_EQ(recursive.lock(), 0);
    // The owner may take a recursive mutex again, and each take needs its own unlock, hence the
    // two unlocks.
    EXPECT_EQ(pthread_mutex_trylock(recursive.native()), 0);
    EXPECT_EQ(recursive.unlock(), 0);
    EXPECT_EQ(recursive.unlock(), 0);

    tcMutex plain(false);
    ASSERT_EQ(plain.lock(), 0);
    EXPECT_EQ(pthread_mutex_trylock(plain.native()), EBUSY);
    EXPECT_EQ(plain.unlock(), 0);
}

}  // namespace
