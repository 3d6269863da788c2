// camsim::tcEmulatorFace: the emulated board's commands (what it saw, its rails, faults, time and timeline, what its
// kernel and device tree do), behind which camsim puts the emulator; on the real board there is none and the command
// table refuses them.
#pragma once

#include <cstdint>

#include "camsim/command_result.h"
#include "camsim/script_arguments.h"
#include "framekit/streamer.h"
#include "sys/system.h"

namespace camsim
{

class tcEmulatorFace
{
public:
    virtual ~tcEmulatorFace() = default;

    // Each takes its arguments from the command line's words; throws std::runtime_error (or std::out_of_range) for
    // a bad argument or a failed assertion.
    virtual tsResult spi(tcArguments& aArguments) = 0;
    virtual tsResult spiFrames(tcArguments& aArguments) = 0;
    virtual tsResult fpga(tcArguments& aArguments) = 0;
    virtual tsResult gpio(tcArguments& aArguments) = 0;
    virtual tsResult pwm(tcArguments& aArguments) = 0;
    virtual tsResult rail(tcArguments& aArguments) = 0;
    virtual tsResult fault(tcArguments& aArguments) = 0;
    virtual tsResult wiring(tcArguments& aArguments) = 0;
    virtual tsResult fail(tcArguments& aArguments) = 0;
    virtual tsResult time(tcArguments& aArguments) = 0;
    virtual tsResult advance(tcArguments& aArguments) = 0;
    virtual tsResult violations(tcArguments& aArguments) = 0;
    virtual tsResult history(tcArguments& aArguments) = 0;
    virtual tsResult held(tcArguments& aArguments) = 0;
    virtual tsResult before(tcArguments& aArguments) = 0;
    virtual tsResult trace(tcArguments& aArguments) = 0;
    // What the board's kernel and device tree do: claimed I2C addresses, the spidev mode another program left, the
    // UIO device's number, system RAM and the bridge to the FPGA.
    virtual tsResult claim(tcArguments& aArguments) = 0;
    virtual tsResult spiMode(tcArguments& aArguments) = 0;
    virtual tsResult uio(tcArguments& aArguments) = 0;
    virtual tsResult systemRam(tcArguments& aArguments) = 0;
    virtual tsResult bridge(tcArguments& aArguments) = 0;

    // The physical address of the emulated board's timing-generator core, for seqforge's loader, and the board as
    // the system backend that loader (a tool, on the process's backend) is run on.
    virtual std::uint32_t timingCoreAddress() const = 0;
    virtual platform::tcSystem& system() = 0;
    // The frames: the next one written to files, the last one's state and pixel statistics, the scene and its light.
    virtual tsResult grab(tcArguments& aArguments) = 0;
    virtual tsResult frame(tcArguments& aArguments) = 0;
    virtual tsResult scene(tcArguments& aArguments) = 0;
    virtual tsResult light(tcArguments& aArguments) = 0;
    // The board's stream object, which each frame reaches (null: none, once the board is gone).
    virtual void connectStream(RozEdarur::tcStreamer* apStreamer) = 0;

    // Drives the board's trigger input to level; true when that made an edge event.
    virtual bool driveTrigger(int aLevel) = 0;
    // At the end of a run: the violations it did not declare as lines, with the failure they make; nothing when
    // there are none.
    virtual tsResult undeclaredViolations() = 0;
    // At the end of a run: the injected faults that never fired, as the failure they make; nothing when none is left.
    virtual tsResult unfiredFaults() = 0;
};

}  // namespace camsim
