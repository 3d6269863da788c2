// camsim::tcEmulatedHardware: the emulated board's commands, on the emulator that the plug-in runs on.
#pragma once

#include <cstddef>
#include <string>

#include "camsim/emulator_face.h"
#include "camsim/frame_files.h"
#include "emulator/emulated_board.h"

namespace camsim
{

// Each command runs under the emulated board's lock, because the framework's thread calls into it meanwhile.
class tcEmulatedHardware : public tcEmulatorFace
{
public:
    // The emulated board must outlive this object.
    explicit tcEmulatedHardware(emu::tcEmulatedBoard& aBoard)
        : mBoard(aBoard)
    {
    }

    tsResult spi(tcArguments& aArguments) override;
    tsResult spiFrames(tcArguments& aArguments) override;
    tsResult fpga(tcArguments& aArguments) override;
    tsResult gpio(tcArguments& aArguments) override;
    tsResult pwm(tcArguments& aArguments) override;
    tsResult rail(tcArguments& aArguments) override;
    tsResult fault(tcArguments& aArguments) override;
    tsResult wiring(tcArguments& aArguments) override;
    tsResult fail(tcArguments& aArguments) override;
    tsResult time(tcArguments& aArguments) override;
    tsResult advance(tcArguments& aArguments) override;
    tsResult violations(tcArguments& aArguments) override;
    tsResult history(tcArguments& aArguments) override;
    tsResult held(tcArguments& aArguments) override;
    tsResult before(tcArguments& aArguments) override;
    tsResult trace(tcArguments& aArguments) override;
    tsResult claim(tcArguments& aArguments) override;
    tsResult spiMode(tcArguments& aArguments) override;
    tsResult uio(tcArguments& aArguments) override;
    tsResult systemRam(tcArguments& aArguments) override;
    tsResult bridge(tcArguments& aArguments) override;

    std::uint32_t timingCoreAddress() const override
    {
        return static_cast<std::uint32_t>(emu::tcTimingCoreModel::kBase);
    }
    platform::tcSystem& system() override { return mBoard; }
    tsResult grab(tcArguments& aArguments) override;
    tsResult frame(tcArguments& aArguments) override;
    tsResult scene(tcArguments& aArguments) override;
    tsResult light(tcArguments& aArguments) override;
    void connectStream(RozEdarur::tcStreamer* apStreamer) override;

    // Runs virtual time on until the next frame has been read out; throws std::runtime_error when none comes within
    // a minute of virtual time.
    emu::tsFrame nextFrame();
    // What the models decoded for a frame, field by field (docs/camsim.md, Frames).
    static std::vector<tsFrameKeyword> frameFields(const emu::tsFrame& aFrame);

    bool driveTrigger(int aLevel) override;
    tsResult undeclaredViolations() override;
    tsResult unfiredFaults() override;

    // Ends the trace, if any, at the current virtual time: its last changes and its closing time. The message of a
    // trace that could not be written ("" when it was).
    std::string endTrace();

private:
    // The violations recorded from first on, one line each.
    std::vector<tcValues> violationLines(std::size_t aFirst);

    emu::tcEmulatedBoard& mBoard;
    // What the run has declared with `violations N`: the violations it provoked on purpose.
    std::size_t mDeclaredViolations = 0;
};

}  // namespace camsim
