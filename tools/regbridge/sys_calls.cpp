// The real system calls behind regbridge's device interface.
#include "sys_calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int tcLinuxSysCalls::open(const char* apPath, int aFlags) { return ::open(apPath, aFlags); }

// The pointer reaches the kernel unchanged, so the request reads or fills the object it addresses;
// -1 and errno come straight back.
int tcLinuxSysCalls::ioctl(int aDescriptor, unsigned long aRequest, void* apArgument)
{
    return ::ioctl(aDescriptor, aRequest, apArgument);
}

int tcLinuxSysCalls::close(int aDescriptor) { return ::close(aDescriptor); }
