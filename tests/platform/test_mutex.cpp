// tcMutex: recovery of a lock whose owner died holding it, and the recursive flag.
#include "mutex.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// The kernel marks a dead owner's robust mutexes through the thread's robust list; qemu-arm's user-mode
// emulation has no such list (ENOSYS), so a dead owner's mutex can only be shown on a real kernel.
bool robustListsAvailable()
{
    void* head = nullptr;
    std::size_t length = 0;
    return syscall(SYS_get_robust_list, 0, &head, &length) == 0;
}

#define REQUIRE_ROBUST_LISTS()                                                                                  \
    if (!robustListsAvailable())                                                                                \
    GTEST_SKIP() << "no robust futex lists here (user-mode emulation)"

void lockAndDie(tcMutex& aMutex)
{
    std::thread owner([&aMutex] { pthread_mutex_lock(aMutex.native()); });
    owner.join();
}

TEST(tcMutexTest, LockRecoversFromAnOwnerThatDiedHoldingIt)
{
    REQUIRE_ROBUST_LISTS();
    tcMutex mutex(false);
    lockAndDie(mutex);
    EXPECT_EQ(mutex.lock(), 0);
    EXPECT_EQ(mutex.unlock(), 0);
    // Consistent again: it locks and unlocks as usual, and another thread can take it.
    EXPECT_EQ(mutex.lock(), 0);
    EXPECT_EQ(pthread_mutex_trylock(mutex.native()), EBUSY);
    EXPECT_EQ(mutex.unlock(), 0);
    std::thread other([&mutex] {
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
    EXPECT_EQ(pthread_mutex_trylock(recursive.native()), 0);
    EXPECT_EQ(recursive.unlock(), 0);
    EXPECT_EQ(recursive.unlock(), 0);

    tcMutex plain(false);
    ASSERT_EQ(plain.lock(), 0);
    EXPECT_EQ(pthread_mutex_trylock(plain.native()), EBUSY);
    EXPECT_EQ(plain.unlock(), 0);
}

}  // namespace
