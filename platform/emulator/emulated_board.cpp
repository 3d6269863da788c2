// emu::tcEmulatedBoard: dispatches the seam's calls to the device models by the node a descriptor was opened on.
#include "emulated_board.h"

#include "core_identities.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/spi/spidev.h>
#include <sys/mman.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

namespace emu
{

using tsLockGuard = std::lock_guard<std::recursive_mutex>;

tcEmulatedBoard::tcEmulatedBoard(std::string aSpiPath)
    : mSpiPath(std::move(aSpiPath)),
      mFpga(static_cast<std::size_t>(kPageSize)),
      mFrameController(nullptr),
      mPwm(nullptr)
{
    addIdentifiedCores(mFpga);
    auto frameController = std::make_unique<tcFrameControllerModel>(mFpga);
    auto pwm = std::make_unique<tcPwmModel>(mFpga, kFpgaClockMHz);
    mFrameController = frameController.get();
    mPwm = pwm.get();
    mFpga.addModel(std::move(frameController));
    mFpga.addModel(std::move(pwm));
    for (std::size_t channel = 0; channel < kNominalRails.size(); ++channel)
    {
        mAdc.setInput(static_cast<int>(channel), kNominalRails[channel]);
    }
}

tcEmulatedBoard::~tcEmulatedBoard() = default;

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
}

void tcEmulatedBoard::advance(std::int64_t aMicroseconds)
{
    tsLockGuard guard(mLock);
    advanceLocked(aMicroseconds);
}

void tcEmulatedBoard::advanceLocked(std::int64_t aMicroseconds)
{
    mNowUs += aMicroseconds;
    mFpga.settle(mNowUs);
}

int tcEmulatedBoard::open(const char* apPath, int aFlags)
{
    tsLockGuard guard(mLock);
    const std::string path = apPath == nullptr ? std::string() : apPath;
    if (faulted(teCall::eeOpen, path))
    {
        return -1;
    }
    teNode node;
    if (path == mSpiPath)
    {
        node = teNode::eeSpi;
    }
    else if (path == "/dev/i2c-" + std::to_string(tcAds7828Model::kBus))
    {
        node = teNode::eeI2c;
    }
    else if (path == "/dev/uio1")
    {
        node = teNode::eeUio;
    }
    else if (path == "/dev/mem")
    {
        node = teNode::eeMem;
    }
    else
    {
        return fail(ENOENT);
    }
    if ((aFlags & O_ACCMODE) != O_RDWR)
    {
        return fail(EACCES);
    }
    const int descriptor = mNextDescriptor++;
    mOpen[descriptor] = {node, path, -1};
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
    switch (open->node)
    {
    case teNode::eeSpi:
        return spiIoctl(aRequest, apArgument);
    case teNode::eeI2c:
        return i2cIoctl(*open, aRequest, apArgument);
    case teNode::eeUio:
    case teNode::eeMem:
        break;
    }
    return fail(ENOTTY);
}

int tcEmulatedBoard::spiIoctl(unsigned long aRequest, void* apArgument)
{
    if (apArgument == nullptr)
    {
        return fail(EFAULT);
    }
    auto* byte = static_cast<std::uint8_t*>(apArgument);
    auto* word = static_cast<std::uint32_t*>(apArgument);
    switch (aRequest)
    {
    case SPI_IOC_RD_MODE:
        *byte = static_cast<std::uint8_t>(mSensor.mode);
        return 0;
    case SPI_IOC_WR_MODE:
        mSensor.mode = *byte;
        return 0;
    case SPI_IOC_RD_MODE32:
        *word = mSensor.mode;
        return 0;
    case SPI_IOC_WR_MODE32:
        if ((*word & ~static_cast<std::uint32_t>(SPI_MODE_USER_MASK)) != 0)
        {
            return fail(EINVAL);
        }
        mSensor.mode = *word;
        return 0;
    case SPI_IOC_RD_LSB_FIRST:
        *byte = mSensor.lsbFirst;
        return 0;
    case SPI_IOC_WR_LSB_FIRST:
        mSensor.lsbFirst = *byte != 0 ? 1 : 0;
        return 0;
    case SPI_IOC_RD_BITS_PER_WORD:
        *byte = mSensor.bitsPerWord;
        return 0;
    case SPI_IOC_WR_BITS_PER_WORD:
        // 0 stands for 8, as in spidev.
        mSensor.bitsPerWord = *byte == 0 ? 8 : *byte;
        return mSensor.bitsPerWord <= 32 ? 0 : fail(EINVAL);
    case SPI_IOC_RD_MAX_SPEED_HZ:
        *word = mSensor.speedHz;
        return 0;
    case SPI_IOC_WR_MAX_SPEED_HZ:
        if (*word == 0)
        {
            return fail(EINVAL);
        }
        mSensor.speedHz = *word;
        return 0;
    default:
        break;
    }
    // SPI_IOC_MESSAGE(n): a write request of n transfer records.
    if (_IOC_TYPE(aRequest) != SPI_IOC_MAGIC || _IOC_NR(aRequest) != 0 || _IOC_DIR(aRequest) != _IOC_WRITE ||
        _IOC_SIZE(aRequest) == 0 || _IOC_SIZE(aRequest) % sizeof(spi_ioc_transfer) != 0)
    {
        return fail(ENOTTY);
    }
    const auto* transfers = static_cast<const spi_ioc_transfer*>(apArgument);
    const std::size_t count = _IOC_SIZE(aRequest) / sizeof(spi_ioc_transfer);
    int total = 0;
    const bool outOfReset = mGpio.level("XRESET") != 0;
    for (std::size_t index = 0; index < count; ++index)
    {
        const spi_ioc_transfer& transfer = transfers[index];
        if (transfer.tx_buf == 0 && transfer.len != 0)
        {
            return fail(EFAULT);
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(transfer.tx_buf));
        tsSpiTransfer wire{std::vector<std::uint8_t>(bytes, bytes + transfer.len),
                           transfer.speed_hz != 0 ? transfer.speed_hz : mSensor.speedHz,
                           transfer.bits_per_word != 0 ? transfer.bits_per_word : mSensor.bitsPerWord, mSensor.mode,
                           mSensor.lsbFirst};
        mSensor.receive(std::move(wire), outOfReset);
        total += static_cast<int>(transfer.len);
    }
    return total;
}

int tcEmulatedBoard::i2cIoctl(tsOpen& aOpen, unsigned long aRequest, void* apArgument)
{
    if (aRequest != I2C_SLAVE)
    {
        return fail(ENOTTY);
    }
    // The argument is the address itself.
    const auto address = reinterpret_cast<std::uintptr_t>(apArgument);
    if (address > 0x7F)
    {
        return fail(EINVAL);
    }
    aOpen.i2cAddress = static_cast<int>(address);
    return 0;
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
    if (open->node == teNode::eeI2c)
    {
        if (open->i2cAddress != tcAds7828Model::kAddress)
        {
            return fail(open->i2cAddress < 0 ? EINVAL : EREMOTEIO);
        }
        // The converter repeats its result for as many bytes as are clocked out.
        const std::array<std::uint8_t, 2> result = mAdc.result();
        for (std::size_t index = 0; index < aLength; ++index)
        {
            static_cast<std::uint8_t*>(apBuffer)[index] = result[index % 2];
        }
        return static_cast<ssize_t>(aLength);
    }
    if (open->node == teNode::eeUio)
    {
        if (aLength != sizeof(std::uint32_t))
        {
            return fail(EINVAL);
        }
        mFpga.settle(mNowUs);
        if (!mPwm->pending())
        {
            // A blocking read waits for the next interrupt; one that will never come would hang the host.
            const std::int64_t next = mPwm->nextInterruptUs();
            if (next < 0)
            {
                return fail(EDEADLK);
            }
            advanceLocked(next - mNowUs);
        }
        const std::uint32_t count = mPwm->takeCount();
        std::memcpy(apBuffer, &count, sizeof count);
        return sizeof count;
    }
    return fail(EINVAL);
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
    if (open->node == teNode::eeI2c)
    {
        if (open->i2cAddress != tcAds7828Model::kAddress)
        {
            return fail(open->i2cAddress < 0 ? EINVAL : EREMOTEIO);
        }
        // The converter takes one command byte per write; more is a protocol error on its bus.
        if (aLength != 1)
        {
            return fail(EIO);
        }
        mAdc.command(*static_cast<const std::uint8_t*>(apBuffer));
        return 1;
    }
    if (open->node == teNode::eeUio)
    {
        std::uint32_t enable = 0;
        if (aLength != sizeof enable)
        {
            return fail(EINVAL);
        }
        std::memcpy(&enable, apBuffer, sizeof enable);
        mPwm->enableLine(enable != 0);
        return sizeof enable;
    }
    return fail(EINVAL);
}

void* tcEmulatedBoard::mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset)
{
    tsLockGuard guard(mLock);
    tsOpen* open = opened(aDescriptor);
    if (open == nullptr || open->node != teNode::eeMem)
    {
        errno = open == nullptr ? EBADF : ENODEV;
        return MAP_FAILED;
    }
    if (faulted(teCall::eeMmap, open->path))
    {
        return MAP_FAILED;
    }
    if ((aFlags & MAP_SHARED) == 0 || (aProtection & ~(PROT_READ | PROT_WRITE)) != 0)
    {
        errno = EINVAL;
        return MAP_FAILED;
    }
    int error = 0;
    void* address = mFpga.map(aOffset, aLength, error);
    if (address == nullptr)
    {
        errno = error;
        return MAP_FAILED;
    }
    return address;
}

int tcEmulatedBoard::munmap(void* apAddress, std::size_t aLength)
{
    tsLockGuard guard(mLock);
    const int error = mFpga.unmap(apAddress, aLength);
    return error == 0 ? 0 : fail(error);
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
    if (open == nullptr || open->node != teNode::eeUio)
    {
        watched.revents = POLLNVAL;
        return 1;
    }
    if (faulted(teCall::eePoll, open->path))
    {
        return -1;
    }
    watched.revents = 0;
    mFpga.settle(mNowUs);
    if (!mPwm->pending())
    {
        const std::int64_t next = mPwm->nextInterruptUs();
        const std::int64_t timeoutUs = std::int64_t{aTimeoutMs} * 1000;
        if (next >= 0 && (aTimeoutMs < 0 || next - mNowUs <= timeoutUs))
        {
            advanceLocked(next - mNowUs);
        }
        else if (aTimeoutMs < 0)
        {
            return fail(EDEADLK);
        }
        else
        {
            advanceLocked(timeoutUs);
            return 0;
        }
    }
    watched.revents = static_cast<short>(watched.events & POLLIN);
    return watched.revents != 0 ? 1 : 0;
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
    return drivenLine(mGpio.requestOutput(aLine, aValue, mNowUs));
}

int tcEmulatedBoard::drivenLine(int aError)
{
    // Holding XRESET low returns the sensor's registers to their reset state.
    if (mGpio.level("XRESET") == 0)
    {
        mSensor.reset();
    }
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
    return drivenLine(mGpio.setValue(aLine, aValue, mNowUs));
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
        advanceLocked(aTimeoutUs);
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
        queued = mGpio.drive(aName, aLevel, mNowUs);
    }
    mEdgeDriven.notify_all();
    return queued;
}

}  // namespace emu
