// emu::tcEmulatedBoard: dispatches the seam's calls to the device node a descriptor was opened on.
#include "emulated_board.h"

#include "core_identities.h"
#include "fpga_nodes.h"
#include "i2c_node.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace emu
{

using tsLockGuard = std::lock_guard<std::recursive_mutex>;

tcEmulatedBoard::tcEmulatedBoard(const std::string& aSpiPath)
    : mSensor(mContext),
      mAdc(mContext),
      mGpio(mContext),
      mFpga(static_cast<std::size_t>(kPageSize), mContext),
      mPwm(mFpga, mContext, kFpgaClockMHz),
      mFrameController(mFpga, mContext, mSensor, mPwm),
      mSpidev(nullptr)
{
    addIdentifiedCores(mFpga);
    mFpga.addModel(mPwm);
    mFpga.addModel(mFrameController);
    mContext.addModel(mSensor);
    mContext.addModel(mPwm);
    mContext.addModel(mFrameController);
    for (std::size_t channel = 0; channel < kNominalRails.size(); ++channel)
    {
        setRail(static_cast<int>(channel), kNominalRails[channel]);
    }
    auto spidev = std::make_unique<tcSpidevNode>(mSensor);
    mSpidev = spidev.get();
    addDevice(aSpiPath, std::move(spidev));
    addDevice("/dev/i2c-" + std::to_string(tcAds7828Model::kBus), std::make_unique<tcI2cNode>(mAdc));
    addDevice("/dev/uio1", std::make_unique<tcUioNode>(mPwm, mContext));
    addDevice("/dev/mem", std::make_unique<tcMemNode>(mFpga));
}

tcEmulatedBoard::~tcEmulatedBoard() = default;

void tcEmulatedBoard::addDevice(const std::string& aPath, std::unique_ptr<tcDeviceNode> aNode)
{
    tsLockGuard guard(mLock);
    mDevices[aPath] = std::move(aNode);
}

int tcEmulatedBoard::fail(int aError)
{
    errno = aError;
    return -1;
}

void tcEmulatedBoard::failNext(teCall aCall, const std::string& aPath, int aError)
{
    tsLockGuard guard(mLock);
    mFaults.push_back({aCall, aPath, aError});
}

bool tcEmulatedBoard::faulted(teCall aCall, const std::string& aPath)
{
    for (auto fault = mFaults.begin(); fault != mFaults.end(); ++fault)
    {
        if (fault->call == aCall && fault->path == aPath)
        {
            errno = fault->error;
            mFaults.erase(fault);
            return true;
        }
    }
    return false;
}

tcEmulatedBoard::tsOpen* tcEmulatedBoard::opened(int aDescriptor)
{
    const auto found = mOpen.find(aDescriptor);
    return found == mOpen.end() ? nullptr : &found->second;
}

void tcEmulatedBoard::locked(const std::function<void()>& aAction)
{
    tsLockGuard guard(mLock);
    aAction();
    mContext.settle();
}

void tcEmulatedBoard::advance(std::int64_t aMicroseconds)
{
    tsLockGuard guard(mLock);
    mContext.advance(aMicroseconds);
}

void tcEmulatedBoard::setRail(int aChannel, float aVolts)
{
    tsLockGuard guard(mLock);
    mAdc.setInput(aChannel, aVolts);
    bool powered = true;
    for (std::size_t channel = 0; channel < kNominalRails.size(); ++channel)
    {
        powered = powered && mAdc.input(static_cast<int>(channel)) >= kPoweredShare * kNominalRails[channel];
    }
    mSensor.setPowered(powered);
    mContext.settle();
}

int tcEmulatedBoard::open(const char* apPath, int aFlags)
{
    tsLockGuard guard(mLock);
    const std::string path = apPath == nullptr ? std::string() : apPath;
    if (faulted(teCall::eeOpen, path))
    {
        return -1;
    }
    const auto device = mDevices.find(path);
    if (device == mDevices.end())
    {
        return fail(ENOENT);
    }
    if ((aFlags & O_ACCMODE) != O_RDWR)
    {
        return fail(EACCES);
    }
    std::unique_ptr<tcOpenFile> file = device->second->open(aFlags);
    if (!file)
    {
        return -1;
    }
    const int descriptor = mNextDescriptor++;
    mOpen[descriptor] = {path, std::move(file)};
    return descriptor;
}

int tcEmulatedBoard::close(int aDescriptor)
{
    tsLockGuard guard(mLock);
    return mOpen.erase(aDescriptor) == 1 ? 0 : fail(EBADF);
}

int tcEmulatedBoard::ioctl(int aDescriptor, unsigned long aRequest, void* apArgument)
{
    tsLockGuard guard(mLock);
    tsOpen* open = opened(aDescriptor);
    if (open == nullptr)
    {
        return fail(EBADF);
    }
    if (faulted(teCall::eeIoctl, open->path))
    {
        return -1;
    }
    return open->file->ioctl(aRequest, apArgument);
}

ssize_t tcEmulatedBoard::read(int aDescriptor, void* apBuffer, std::size_t aLength)
{
    tsLockGuard guard(mLock);
    tsOpen* open = opened(aDescriptor);
    if (open == nullptr)
    {
        return fail(EBADF);
    }
    if (faulted(teCall::eeRead, open->path))
    {
        return -1;
    }
    return open->file->read(apBuffer, aLength);
}

ssize_t tcEmulatedBoard::write(int aDescriptor, const void* apBuffer, std::size_t aLength)
{
    tsLockGuard guard(mLock);
    tsOpen* open = opened(aDescriptor);
    if (open == nullptr)
    {
        return fail(EBADF);
    }
    if (faulted(teCall::eeWrite, open->path))
    {
        return -1;
    }
    const ssize_t written = open->file->write(apBuffer, aLength);
    mContext.settle();
    return written;
}

void* tcEmulatedBoard::mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset)
{
    tsLockGuard guard(mLock);
    tsOpen* open = opened(aDescriptor);
    if (open == nullptr)
    {
        errno = EBADF;
        return MAP_FAILED;
    }
    if (faulted(teCall::eeMmap, open->path))
    {
        return MAP_FAILED;
    }
    void* address = open->file->mmap(aLength, aProtection, aFlags, aOffset);
    return address == nullptr ? MAP_FAILED : address;
}

int tcEmulatedBoard::munmap(void* apAddress, std::size_t aLength)
{
    tsLockGuard guard(mLock);
    const int error = mFpga.unmap(apAddress, aLength);
    return error == 0 ? 0 : fail(error);
}

std::uint32_t tcEmulatedBoard::readRegister(const volatile std::uint32_t* apRegister)
{
    tsLockGuard guard(mLock);
    return mFpga.hostRead(apRegister);
}

void tcEmulatedBoard::writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue)
{
    tsLockGuard guard(mLock);
    mFpga.hostWrite(apRegister, aValue);
}

int tcEmulatedBoard::poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs)
{
    tsLockGuard guard(mLock);
    // Only the UIO device can become ready, so a poll watches one descriptor: the PWM core's interrupt.
    if (aCount != 1)
    {
        return fail(EINVAL);
    }
    pollfd& watched = apDescriptors[0];
    tsOpen* open = opened(watched.fd);
    if (open == nullptr)
    {
        watched.revents = POLLNVAL;
        return 1;
    }
    if (faulted(teCall::eePoll, open->path))
    {
        return -1;
    }
    return open->file->poll(watched, aTimeoutMs);
}

int tcEmulatedBoard::usleep(useconds_t aMicroseconds)
{
    advance(static_cast<std::int64_t>(aMicroseconds));
    return 0;
}

int tcEmulatedBoard::nanosleep(const timespec* apRequest, timespec* apRemaining)
{
    if (apRequest == nullptr || apRequest->tv_nsec < 0 || apRequest->tv_nsec >= 1000000000)
    {
        return fail(EINVAL);
    }
    // Rounded up to whole microseconds, the clock's unit.
    advance(static_cast<std::int64_t>(apRequest->tv_sec) * 1000000 + (apRequest->tv_nsec + 999) / 1000);
    if (apRemaining != nullptr)
    {
        *apRemaining = timespec{};
    }
    return 0;
}

int tcEmulatedBoard::gpioFind(const char* apName)
{
    tsLockGuard guard(mLock);
    const int line = apName == nullptr ? -1 : mGpio.find(apName);
    return line >= 0 ? line : fail(ENOENT);
}

int tcEmulatedBoard::gpioRequestOutput(int aLine, int aValue)
{
    tsLockGuard guard(mLock);
    return drivenLine(mGpio.requestOutput(aLine, aValue));
}

int tcEmulatedBoard::drivenLine(int aError)
{
    // Holding XRESET low returns the sensor's registers to their reset state.
    mSensor.setReset(mGpio.level("XRESET") == 0);
    mSensor.setClock(mGpio.level("MCLK_ENABLE") != 0);
    mContext.settle();
    return aError == 0 ? 0 : fail(aError);
}

int tcEmulatedBoard::gpioRequestInput(int aLine)
{
    tsLockGuard guard(mLock);
    const int error = mGpio.requestInput(aLine);
    return error == 0 ? 0 : fail(error);
}

int tcEmulatedBoard::gpioRequestEvents(int aLine, platform::teGpioEdge aEdge)
{
    tsLockGuard guard(mLock);
    const int error = mGpio.requestEvents(aLine, aEdge);
    return error == 0 ? 0 : fail(error);
}

int tcEmulatedBoard::gpioSetValue(int aLine, int aValue)
{
    tsLockGuard guard(mLock);
    return drivenLine(mGpio.setValue(aLine, aValue));
}

int tcEmulatedBoard::gpioGetValue(int aLine)
{
    tsLockGuard guard(mLock);
    int value = 0;
    const int error = mGpio.getValue(aLine, value);
    return error == 0 ? value : fail(error);
}

int tcEmulatedBoard::gpioWaitEvent(int aLine, long aTimeoutUs, int& aValue)
{
    std::unique_lock<std::recursive_mutex> lock(mLock);
    int taken = mGpio.takeEvent(aLine, aValue);
    if (taken == 0 && mRealTimeEventWaits)
    {
        // An early wake-up answers 0 like a time-out; callers wait again.
        mEdgeDriven.wait_for(lock, std::chrono::microseconds(aTimeoutUs));
        taken = mGpio.takeEvent(aLine, aValue);
    }
    else if (taken == 0)
    {
        mContext.advance(aTimeoutUs);
    }
    return taken < 0 ? fail(-taken) : taken;
}

void tcEmulatedBoard::setRealTimeEventWaits(bool aOn)
{
    tsLockGuard guard(mLock);
    mRealTimeEventWaits = aOn;
}

int tcEmulatedBoard::gpioRelease(int aLine)
{
    tsLockGuard guard(mLock);
    const int error = mGpio.release(aLine);
    return error == 0 ? 0 : fail(error);
}

bool tcEmulatedBoard::driveLine(const std::string& aName, int aLevel)
{
    bool queued = false;
    {
        tsLockGuard guard(mLock);
        queued = mGpio.drive(aName, aLevel);
    }
    mEdgeDriven.notify_all();
    return queued;
}

}  // namespace emu
