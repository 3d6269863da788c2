// The seam's real backend: each system call goes straight to the kernel (GPIO lines are in their own files).
#include "sys/linux_system.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{

// Every descriptor is closed on exec: a framework's child processes must not inherit /dev/mem or a device.
int tcLinuxSystem::open(const char* apPath, int aFlags) { return ::open(apPath, aFlags | O_CLOEXEC); }

int tcLinuxSystem::close(int aDescriptor) { return ::close(aDescriptor); }

int tcLinuxSystem::ioctl(int aDescriptor, unsigned long aRequest, void* apArgument)
{
    return ::ioctl(aDescriptor, aRequest, apArgument);
}

ssize_t tcLinuxSystem::read(int aDescriptor, void* apBuffer, std::size_t aLength)
{
    return ::read(aDescriptor, apBuffer, aLength);
}

ssize_t tcLinuxSystem::write(int aDescriptor, const void* apBuffer, std::size_t aLength)
{
    return ::write(aDescriptor, apBuffer, aLength);
}

void* tcLinuxSystem::mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset)
{
    // Built with a 64-bit off_t (_FILE_OFFSET_BITS=64), so the FPGA's addresses above 2 GiB pass unchanged.
    static_assert(sizeof(off_t) == 8, "mmap offsets above 2 GiB need a 64-bit off_t");
    return ::mmap(nullptr, aLength, aProtection, aFlags, aDescriptor, static_cast<off_t>(aOffset));
}

int tcLinuxSystem::munmap(void* apAddress, std::size_t aLength) { return ::munmap(apAddress, aLength); }

void tcLinuxSystem::writeBarrier()
{
#if defined(__arm__)
    // A full-system barrier: the FPGA is another master, outside the inner shareable domain of a plain fence.
    __asm__ volatile("dmb sy" ::: "memory");
#elif defined(__x86_64__)
    // Orders write-combined stores too; also what ThreadSanitizer builds take, which refuse a fence.
    __asm__ volatile("mfence" ::: "memory");
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}

int tcLinuxSystem::poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs)
{
    return ::poll(apDescriptors, aCount, aTimeoutMs);
}

long tcLinuxSystem::pageSize() { return ::sysconf(_SC_PAGESIZE); }

int tcLinuxSystem::usleep(useconds_t aMicroseconds) { return ::usleep(aMicroseconds); }

int tcLinuxSystem::nanosleep(const timespec* apRequest, timespec* apRemaining)
{
    return ::nanosleep(apRequest, apRemaining);
}

}  // namespace platform
