// The real system calls behind tempprobe's bus interface.
#include "sys_calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Corvid
{
int tcLinuxSysCalls::open(const char* apPath, int aFlags) { return ::open(apPath, aFlags); }

int tcLinuxSysCalls::ioctl(int aDescriptor, unsigned long aRequest, unsigned long aArgument)
{
    return ::ioctl(aDescriptor, aRequest, aArgument);
}

int tcLinuxSysCalls::close(int aDescriptor) { return ::close(aDescriptor); }
}  // namespace Corvid
