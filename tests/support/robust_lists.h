// Test support: skips a test that needs the kernel to mark a dead owner's robust mutexes.
#pragma once

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace test_support
{

// The kernel marks a dead owner's robust mutexes through the thread's robust list; qemu-arm's user-mode
// emulation has no such list (ENOSYS), so a dead owner's mutex can only be shown on a real kernel.
inline bool robustListsAvailable()
{
    void* head = nullptr;
    std::size_t length = 0;
    return syscall(SYS_get_robust_list, 0, &head, &length) == 0;
}

}  // namespace test_support

#define REQUIRE_ROBUST_LISTS()                                                                                         \
    if (!test_support::robustListsAvailable())                                                                         \
    GTEST_SKIP() << "no robust futex lists here (user-mode emulation)"
