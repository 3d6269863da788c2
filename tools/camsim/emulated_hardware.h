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

    tsResult spi(std::istream& aArguments) override;
    tsResult spiFrames(std::istream& aArguments) override;
    tsResult fpga(std::istream& aArguments) override;
    tsResult gpio(std::istream& aArguments) override;
    tsResult pwm(std::istream& aArguments) override;
    tsResult rail(std::istream& aArguments) override;
    tsResult fault(std::istream& aArguments) override;
    tsResult wiring(std::istream& aArguments) override;
    tsResult fail(std::istream& aArguments) override;
    tsResult time(std::istream& aArguments) override;
    tsResult advance(std::istream& aArguments) override;
    tsResult violations(std::istream& aArguments) override;
    tsResult history(std::istream& aArguments) override;
    tsResult held(std::istream& aArguments) override;
    tsResult before(std::istream& aArguments) override;
    tsResult trace(std::istream& aArguments) override;
    tsResult claim(std::istream& aArguments) override;
    tsResult spiMode(std::istream& aArguments) override;
    tsResult uio(std::istream& aArguments) override;
    tsResult systemRam(std::istream& aArguments) override;
    tsResult bridge(std::istream& aArguments) override;

    std::uint32_t timingCoreAddress() const override
    {
        return static_cast<std::uint32_t>(emu::tcTimingCoreModel::kBase);
    }
    platform::tcSystem& system() override { return mBoard; }
    tsResult grab(std::istream& aArguments) override;
    tsResult frame(std::istream& aArguments) override;
    tsResult scene(std::istream& aArguments) override;
    tsResult light(std::istream& aArguments) override;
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
