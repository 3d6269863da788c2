// emu::tcEmulatedBoard: the camera board as a backend of the system-call seam, with a face for tests.
#pragma once

#include <array>

#include "ads7828_model.h"
#include "board_context.h"
#include "device_node.h"
#include "fpga_space.h"
#include "frame_controller_model.h"
#include "gpio_model.h"
#include "pwm_model.h"
#include "spi_sensor_model.h"
#include "spidev_node.h"
#include "system.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emu
{

// The calls into which a fault can be injected.
enum class teCall
{
    eeOpen,
    eeIoctl,
    eeRead,
    eeWrite,
    eeMmap,
    eePoll,
};

// Device nodes are registered by path (addDevice): the sensor's spidev node, "/dev/i2c-1" with the ADS7828 at 0x49,
// "/dev/uio1" (the PWM core's interrupt) and "/dev/mem" (the FPGA windows). Every other path is missing (ENOENT).
// Descriptors start at 1000. Sleeps, UIO polls and blocking UIO reads advance a virtual clock; the models react
// to every host access at once and to the passing of time at the moment their state changes. Everything the real
// hardware would not have done is recorded as a violation, every signal change on the timeline.
// Install it with platform::setSystem; calls may come from several threads.
class tcEmulatedBoard : public platform::tcSystem
{
public:
    static constexpr std::int64_t kPageSize = 4096;
    static constexpr double kFpgaClockMHz = 45.0;
    // The supply rails at the converter's inputs 0 to 7 on a healthy board (halved rails read half), inside the
    // sensor's limits; tests and camsim's rail command move them.
    static constexpr std::array<float, 8> kNominalRails{2.45F, 1.9F, 1.75F, 1.7F, 1.65F, 1.75F, 1.7F, 2.45F};
    // The sensor is powered while every rail is at least this share of its nominal voltage.
    static constexpr float kPoweredShare = 0.9F;

    explicit tcEmulatedBoard(const std::string& aSpiPath = "/dev/spidev0.0");
    tcEmulatedBoard(const tcEmulatedBoard&) = delete;
    tcEmulatedBoard& operator=(const tcEmulatedBoard&) = delete;
    ~tcEmulatedBoard() override;

    // A device behind a path; it replaces one registered there before.
    void addDevice(const std::string& aPath, std::unique_ptr<tcDeviceNode> aNode);

    int open(const char* apPath, int aFlags) override;
    int close(int aDescriptor) override;
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override;
    ssize_t read(int aDescriptor, void* apBuffer, std::size_t aLength) override;
    ssize_t write(int aDescriptor, const void* apBuffer, std::size_t aLength) override;
    void* mmap(std::size_t aLength, int aProtection, int aFlags, int aDescriptor, std::uint64_t aOffset) override;
    int munmap(void* apAddress, std::size_t aLength) override;
    std::uint32_t readRegister(const volatile std::uint32_t* apRegister) override;
    void writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue) override;
    int poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs) override;
    long pageSize() override { return kPageSize; }
    int usleep(useconds_t aMicroseconds) override;
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override;

    int gpioFind(const char* apName) override;
    int gpioRequestOutput(int aLine, int aValue) override;
    int gpioRequestInput(int aLine) override;
    int gpioRequestEvents(int aLine, platform::teGpioEdge aEdge) override;
    int gpioSetValue(int aLine, int aValue) override;
    int gpioGetValue(int aLine) override;
    int gpioWaitEvent(int aLine, long aTimeoutUs, int& aValue) override;
    int gpioRelease(int aLine) override;

    // Test face. The models are the board's; use them while no other thread calls into the board, or inside
    // locked(), after which the models react to what the action changed.
    void locked(const std::function<void()>& aAction);
    std::int64_t nowUs() const { return mContext.nowUs(); }
    void advance(std::int64_t aMicroseconds);
    // The next aCall on aPath ("/dev/mem" for mmap) fails with aError.
    void failNext(teCall aCall, const std::string& aPath, int aError);
    int openDescriptors() const { return static_cast<int>(mOpen.size()); }
    tcSpiSensorModel& sensor() { return mSensor; }
    tcSpidevNode& spidev() { return *mSpidev; }
    tcAds7828Model& adc() { return mAdc; }
    tcGpioModel& gpio() { return mGpio; }
    tcFpgaSpace& fpga() { return mFpga; }
    tcFrameControllerModel& frameController() { return mFrameController; }
    tcPwmModel& pwm() { return mPwm; }
    tcTimeline& timeline() { return mContext.timeline(); }
    const std::vector<tsViolation>& violations() const { return mContext.violations(); }
    // The voltage of a supply rail at converter input aChannel; the sensor is powered while every rail is up.
    void setRail(int aChannel, float aVolts);
    // Drives an input line (the trigger input) from outside: true when that queued an edge event.
    bool driveLine(const std::string& aName, int aLevel);
    // On: a gpioWaitEvent without a queued edge blocks in real time until an edge is driven or the time-out passes,
    // and leaves virtual time alone, for a program whose own thread waits for edges while it runs a script.
    // Off (the start): it returns at once and advances virtual time by the time-out.
    void setRealTimeEventWaits(bool aOn);

private:
    struct tsOpen
    {
        std::string path;
        std::unique_ptr<tcOpenFile> file;
    };

    // Takes an injected fault of aCall on aPath: true with errno set when there was one.
    bool faulted(teCall aCall, const std::string& aPath);
    tsOpen* opened(int aDescriptor);
    // After the host drove a line: the sensor follows XRESET and MCLK_ENABLE. Returns the call's result for aError.
    int drivenLine(int aError);
    int fail(int aError);

    std::recursive_mutex mLock;
    std::condition_variable_any mEdgeDriven;
    bool mRealTimeEventWaits = false;
    tcBoardContext mContext;
    tcSpiSensorModel mSensor;
    tcAds7828Model mAdc;
    tcGpioModel mGpio;
    tcFpgaSpace mFpga;
    tcPwmModel mPwm;
    tcFrameControllerModel mFrameController;
    tcSpidevNode* mSpidev;
    std::map<std::string, std::unique_ptr<tcDeviceNode>> mDevices;
    int mNextDescriptor = 1000;
    std::map<int, tsOpen> mOpen;
    struct tsFault
    {
        teCall call;
        std::string path;
        int error;
    };
    std::vector<tsFault> mFaults;
};

}  // namespace emu
