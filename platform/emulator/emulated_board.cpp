// emu::tcEmulatedBoard: the board's models behind the emulated system's nodes, registers and GPIO lines.
#include "emulator/emulated_board.h"

#include "emulator/attribute_node.h"
#include "emulator/core_identities.h"
#include "emulator/fpga_nodes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace emu
{

using tsLockGuard = std::lock_guard<std::recursive_mutex>;

// Members are built in declaration order (context, sensor, converter, GPIO, FPGA space, PWM, frame
// controller, timing core, pipeline), which this list relies on: mPwm takes mFpga, and
// mFrameController takes mFpga, mSensor and mPwm.
tcEmulatedBoard::tcEmulatedBoard(const std::string& aSpiPath)
    : mSensor(mContext),
      mAdc(mContext),
      mGpio(mContext),
      mFpga(static_cast<std::size_t>(tcEmulatedSystem::kPageSize), mContext),
      mPwm(mFpga, mContext, kFpgaClockMHz),
      mFrameController(mFpga, mContext, mSensor, mPwm),
      mTimingCore(mFpga, mContext),
      mFrames(mContext, mFpga, mFrameController),
      mSpidev(nullptr),
      mI2c(nullptr)
{
    // The identification words are preset before any model is added to the space.
    addIdentifiedCores(mFpga);
    // The frame pulse is wired to the sensor's trigger input.
    mPwm.connectOutput([this](int aLevel) { mSensor.setTrigger(aLevel); });
    // Each frame the sensor starts goes down the link into the FPGA's cores.
    mSensor.onFrameStart([this](const tsSensorReadout& aReadout, std::int64_t aReadoutUs)
                         { mFrames.frameStarted(aReadout, aReadoutUs); });
    // The PWM and frame controller join both the FPGA space and the context, the timing core only
    // the space and the sensor only the context.
    mFpga.addModel(mPwm);
    mFpga.addModel(mFrameController);
    mFpga.addModel(mTimingCore);
    mContext.addModel(mSensor);
    mContext.addModel(mPwm);
    mContext.addModel(mFrameController);
    // Each setRail call re-evaluates power over all eight inputs; once the last channel is set,
    // every rail equals its nominal value, which passes the 0.9 share, so the sensor starts
    // powered.
    for (std::size_t channel = 0; channel < kNominalRails.size(); ++channel)
    {
        setRail(static_cast<int>(channel), kNominalRails[channel]);
    }
    // The raw pointer stays valid after the move: the system owns the node, and removeDevice moves
    // it to mRemovedDevices rather than destroying it.
    auto spidev = std::make_unique<tcSpidevNode>(mSensor);
    mSpidev = spidev.get();
    addDevice(aSpiPath, std::move(spidev));
    auto i2c = std::make_unique<tcI2cNode>(mAdc);
    mI2c = i2c.get();
    addDevice("/dev/i2c-" + std::to_string(tcAds7828Model::kBus), std::move(i2c));
    addDevice("/dev/mem", std::make_unique<tcMemNode>(mFpga));
    addDevice("/proc/iomem", std::make_unique<tcIomemNode>(mFpga));
    // setPwmUio takes the lock again; the recursive mutex allows that from inside other locked
    // calls.
    setPwmUio(kPwmUioNumber);
}

tcEmulatedBoard::~tcEmulatedBoard() = default;

// settle() runs after the action so that the models react to whatever it changed.
void tcEmulatedBoard::locked(const std::function<void()>& aAction)
{
    tsLockGuard guard(lock());
    aAction();
    mContext.settle();
}

std::int64_t tcEmulatedBoard::nowUs() const
{
    tsLockGuard guard(lock());
    return mContext.nowUs();
}

void tcEmulatedBoard::advance(std::int64_t aMicroseconds)
{
    tsLockGuard guard(lock());
    mContext.advance(aMicroseconds);
}

// With aLimitUs 2500 the loop advances 1000, 1000 and then 500 µs. A frame that starts in time is
// then waited out to its endUs, which may lie beyond the deadline.
bool tcEmulatedBoard::awaitFrame(std::int64_t aLimitUs, tsFrame& arFrame)
{
    tsLockGuard guard(lock());
    // Steps of a millisecond: a frame's start is seen within one of it, then its readout is waited out exactly.
    constexpr std::int64_t kStepUs = 1000;
    const std::uint64_t before = mFrames.frames();
    const std::int64_t deadline = mContext.nowUs() + aLimitUs;
    while (mFrames.frames() == before && mContext.nowUs() < deadline)
    {
        mContext.advance(std::min(kStepUs, deadline - mContext.nowUs()));
    }
    if (mFrames.frames() == before)
    {
        return false;
    }
    if (mFrames.last().endUs > mContext.nowUs())
    {
        mContext.advance(mFrames.last().endUs - mContext.nowUs());
    }
    arFrame = mFrames.last();
    return true;
}

// Paths from an earlier call are removed first; their nodes stay alive for descriptors still open
// on them.
void tcEmulatedBoard::setPwmUio(int aNumber)
{
    tsLockGuard guard(lock());
    for (const std::string& path : mUioPaths)
    {
        removeDevice(path);
    }
    mUioPaths.clear();
    if (aNumber < 0)
    {
        return;
    }
    const std::string number = std::to_string(aNumber);
    mUioPaths = {"/dev/uio" + number, "/sys/class/uio/uio" + number + "/name"};
    addDevice(mUioPaths[0], std::make_unique<tcUioNode>(mPwm, mContext));
    addDevice(mUioPaths[1], std::make_unique<tcAttributeNode>(std::string(kPwmUioName) + "\n"));
    // uio0 is added only for the default number; any other non-negative number leaves the PWM as
    // the only UIO device.
    if (aNumber == kPwmUioNumber)
    {
        // The board's other UIO device, probed before the PWM's (its node is of no use to the plug-in).
        mUioPaths.emplace_back("/sys/class/uio/uio0/name");
        addDevice(mUioPaths.back(), std::make_unique<tcAttributeNode>("dma\n"));
    }
}

void tcEmulatedBoard::claimI2cAddress(int aAddress)
{
    tsLockGuard guard(lock());
    mI2c->claimByDriver(aAddress);
}

// With kPoweredShare 0.9, channel 1 (nominal 1.9 V) needs at least 1.71 V: setting it to 1.7 V
// powers the sensor down, and setting it back to 1.9 V powers it up once every other rail also
// passes.
void tcEmulatedBoard::setRail(int aChannel, float aVolts)
{
    tsLockGuard guard(lock());
    mAdc.setInput(aChannel, aVolts);
    bool powered = true;
    for (std::size_t channel = 0; channel < kNominalRails.size(); ++channel)
    {
        powered = powered && mAdc.input(static_cast<int>(channel)) >= kPoweredShare * kNominalRails[channel];
    }
    mSensor.setPowered(powered);
    mContext.settle();
}

// settle() after the node has taken the bytes, so a write (an SPI transfer to the sensor, for one)
// takes effect before the call returns.
ssize_t tcEmulatedBoard::write(int aDescriptor, const void* apBuffer, std::size_t aLength)
{
    tsLockGuard guard(lock());
    const ssize_t written = tcEmulatedSystem::write(aDescriptor, apBuffer, aLength);
    mContext.settle();
    return written;
}

// Register accesses go through the FPGA space's models, not plain memory as in the base class.
std::uint32_t tcEmulatedBoard::readRegister(const volatile std::uint32_t* apRegister)
{
    tsLockGuard guard(lock());
    return mFpga.hostRead(apRegister);
}

void tcEmulatedBoard::writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue)
{
    tsLockGuard guard(lock());
    mFpga.hostWrite(apRegister, aValue);
}

void tcEmulatedBoard::writeBarrier()
{
    tsLockGuard guard(lock());
    mFpga.writeBarrier();
}

int tcEmulatedBoard::gpioFind(const char* apName)
{
    tsLockGuard guard(lock());
    // A null name fails like an unknown one, with ENOENT.
    const int line = apName == nullptr ? -1 : mGpio.find(apName);
    return line >= 0 ? line : fail(ENOENT);
}

int tcEmulatedBoard::gpioRequestOutput(int aLine, int aValue)
{
    tsLockGuard guard(lock());
    return drivenLine(mGpio.requestOutput(aLine, aValue));
}

// Called with the lock already held; both lines are re-applied even when the request failed, and
// the error, a positive errno value, becomes -1 with errno.
int tcEmulatedBoard::drivenLine(int aError)
{
    // The sensor follows both lines, but each rule looks only at the line that changed.
    mSensor.setReset(mGpio.level("XRESET") == 0);
    mSensor.setClock(mGpio.level("MCLK_ENABLE") != 0);
    mContext.settle();
    return aError == 0 ? 0 : fail(aError);
}

int tcEmulatedBoard::gpioRequestInput(int aLine)
{
    tsLockGuard guard(lock());
    const int error = mGpio.requestInput(aLine);
    return error == 0 ? 0 : fail(error);
}

int tcEmulatedBoard::gpioRequestEvents(int aLine, platform::teGpioEdge aEdge)
{
    tsLockGuard guard(lock());
    const int error = mGpio.requestEvents(aLine, aEdge);
    return error == 0 ? 0 : fail(error);
}

int tcEmulatedBoard::gpioSetValue(int aLine, int aValue)
{
    tsLockGuard guard(lock());
    return drivenLine(mGpio.setValue(aLine, aValue));
}

int tcEmulatedBoard::gpioGetValue(int aLine)
{
    tsLockGuard guard(lock());
    int value = 0;
    const int error = mGpio.getValue(aLine, value);
    return error == 0 ? value : fail(error);
}

// A unique_lock, because wait_for must release the lock while it blocks so that driveLine can take
// it.
int tcEmulatedBoard::gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue)
{
    std::unique_lock<std::recursive_mutex> waiting(lock());
    if (interrupted(teCall::eeGpioWait, mGpio.nameOf(aLine)))
    {
        // A signal ends the wait part of the way through, with nothing taken.
        if (!mRealTimeEventWaits)
        {
            // Only in virtual mode does the cut-short wait move the clock, by half the time-out:
            // 10000 µs advances 5000.
            mContext.advance(aTimeoutUs / 2);
        }
        return -1;
    }
    // takeEvent: positive when an edge was taken, 0 when none was queued, negative errno on
    // failure.
    int taken = mGpio.takeEvent(aLine, aValue);
    if (taken == 0 && mRealTimeEventWaits)
    {
        // An early wake-up answers 0 like a time-out; callers wait again.
        mEdgeDriven.wait_for(waiting, std::chrono::microseconds(aTimeoutUs));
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
    tsLockGuard guard(lock());
    mRealTimeEventWaits = aOn;
}

int tcEmulatedBoard::gpioRelease(int aLine)
{
    tsLockGuard guard(lock());
    const int error = mGpio.release(aLine);
    return error == 0 ? 0 : fail(error);
}

// The notify comes after the lock is released, so a woken waiter can take it at once; it is sent
// even when no edge was queued.
bool tcEmulatedBoard::driveLine(const std::string& aName, int aLevel)
{
    bool queued = false;
    {
        tsLockGuard guard(lock());
        queued = mGpio.drive(aName, aLevel);
    }
    mEdgeDriven.notify_all();
    return queued;
}

}  // namespace emu
