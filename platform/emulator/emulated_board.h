// emu::tcEmulatedBoard: the camera board as a backend of the system-call seam, with a face for tests.
#pragma once

#include <array>

#include "emulator/ads7828_model.h"
#include "emulator/board_context.h"
#include "emulator/emulated_system.h"
#include "emulator/fpga_space.h"
#include "emulator/frame_controller_model.h"
#include "emulator/frame_pipeline.h"
#include "emulator/gpio_model.h"
#include "emulator/i2c_node.h"
#include "emulator/pwm_model.h"
#include "emulator/spi_sensor_model.h"
#include "emulator/spidev_node.h"
#include "emulator/timing_core_model.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace emu
{

// The system's device nodes are the sensor's spidev node, "/dev/i2c-1" with the ADS7828 at 0x49, "/dev/uio1" (the
// PWM core's interrupt, named kPwmUioName in sysfs, with another UIO device before it as uio0) and "/dev/mem"
// (the FPGA windows, and a timing-generator core for seqforge's loader). Sleeps, UIO polls and blocking UIO reads advance the
// board's clock; register accesses go to the FPGA space and GPIO calls to the lines' model. The models react
// to every host access at once and to the passing of time at the moment their state changes. Everything the real
// hardware would not have done is recorded as a violation, every signal change on the timeline.
// Install it with platform::setSystem; calls may come from several threads.
class tcEmulatedBoard : public tcEmulatedSystem
{
public:
    static constexpr double kFpgaClockMHz = 45.0;
    // The supply rails at the converter's inputs 0 to 7 on a healthy board (halved rails read half), inside the
    // sensor's limits; tests and camsim's rail command move them.
    static constexpr std::array<float, 8> kNominalRails{2.45F, 1.9F, 1.75F, 1.7F, 1.65F, 1.75F, 1.7F, 2.45F};
    // The sensor is powered while every rail is at least this share of its nominal voltage.
    static constexpr float kPoweredShare = 0.9F;

    // The sysfs name of the PWM's UIO device: its device-tree node's name.
    static constexpr const char* kPwmUioName = "pwm";
    static constexpr int kPwmUioNumber = 1;

    explicit tcEmulatedBoard(const std::string& aSpiPath = "/dev/spidev0.0");
    tcEmulatedBoard(const tcEmulatedBoard&) = delete;
    tcEmulatedBoard& operator=(const tcEmulatedBoard&) = delete;
    ~tcEmulatedBoard() override;

    ssize_t write(int aDescriptor, const void* apBuffer, std::size_t aLength) override;
    std::uint32_t readRegister(const volatile std::uint32_t* apRegister) override;
    void writeRegister(volatile std::uint32_t* apRegister, std::uint32_t aValue) override;
    void writeBarrier() override;

    int gpioFind(const char* apName) override;
    int gpioRequestOutput(int aLine, int aValue) override;
    int gpioRequestInput(int aLine) override;
    int gpioRequestEvents(int aLine, platform::teGpioEdge aEdge) override;
    int gpioSetValue(int aLine, int aValue) override;
    int gpioGetValue(int aLine) override;
    int gpioWaitEvent(int aLine, std::int64_t aTimeoutUs, int& aValue) override;
    int gpioRelease(int aLine) override;

    // Test face. The models are the board's; use them while no other thread calls into the board, or inside
    // locked(), after which the models react to what the action changed.
    void locked(const std::function<void()>& aAction);
    std::int64_t nowUs() const override;
    void advance(std::int64_t aMicroseconds) override;
    tcSpiSensorModel& sensor() { return mSensor; }
    tcSpidevNode& spidev() { return *mSpidev; }
    tcAds7828Model& adc() { return mAdc; }
    tcGpioModel& gpio() { return mGpio; }
    tcFpgaSpace& fpga() { return mFpga; }
    tcFrameControllerModel& frameController() { return mFrameController; }
    tcPwmModel& pwm() { return mPwm; }
    tcTimingCoreModel& timingCore() { return mTimingCore; }
    // The frames the sensor started, as the FPGA's cores make them; its scene and light.
    tcFramePipeline& frames() { return mFrames; }
    // Runs virtual time on until the next frame (after the last one started) has been read out, for at most
    // aLimitUs: that frame, or false when none came.
    bool awaitFrame(std::int64_t aLimitUs, tsFrame& arFrame);
    tcTimeline& timeline() { return mContext.timeline(); }
    const std::vector<tsViolation>& violations() const { return mContext.violations(); }
    // The UIO devices as the kernel probed them: the PWM's interrupt as /dev/uio<aNumber>, the only one; a negative
    // number: no UIO device at all (a kernel without the UIO driver, or no node bound to it).
    void setPwmUio(int aNumber);
    // A kernel driver has bound to the I2C address on the converter's bus (I2C_SLAVE answers EBUSY).
    void claimI2cAddress(int aAddress);
    // The voltage of a supply rail at converter input aChannel; the sensor is powered while every rail is up.
    void setRail(int aChannel, float aVolts);
    // Drives an input line (the trigger input) from outside: true when that queued an edge event.
    bool driveLine(const std::string& aName, int aLevel);
    // On: a gpioWaitEvent without a queued edge blocks in real time until an edge is driven or the time-out passes,
    // and leaves virtual time alone, for a program whose own thread waits for edges while it runs a script.
    // Off (the start): it returns at once and advances virtual time by the time-out.
    void setRealTimeEventWaits(bool aOn);

private:
    // After the host drove a line: the sensor follows XRESET and MCLK_ENABLE. Returns the call's result for aError.
    int drivenLine(int aError);

    std::condition_variable_any mEdgeDriven;
    bool mRealTimeEventWaits = false;
    tcBoardContext mContext;
    tcSpiSensorModel mSensor;
    tcAds7828Model mAdc;
    tcGpioModel mGpio;
    tcFpgaSpace mFpga;
    tcPwmModel mPwm;
    tcFrameControllerModel mFrameController;
    tcTimingCoreModel mTimingCore;
    tcFramePipeline mFrames;
    tcSpidevNode* mSpidev;
    tcI2cNode* mI2c;
    std::vector<std::string> mUioPaths;
};

}  // namespace emu
