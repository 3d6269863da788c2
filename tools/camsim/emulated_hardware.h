// camsim::tcEmulatedHardware: the emulated board's commands, on the emulator that the plug-in runs on.
#pragma once

#include <cstddef>
#include <string>

#include "camsim/emulator_face.h"
#include "emulator/emulated_board.h"

namespace camsim
{

// Each command runs under the emulated board's lock, because the framework's thread calls into it meanwhile.
class tcEmulatedHardware : public tcEmulatorFace
{
public:
    // The emulated board must outlive this object.
    explicit tcEmulatedHardware(emu::tcEmulatedBoard& board)
        : mBoard(board)
    {
    }

    tsResult spi(std::istream& arguments) override;
    tsResult spiFrames(std::istream& arguments) override;
    tsResult fpga(std::istream& arguments) override;
    tsResult gpio(std::istream& arguments) override;
    tsResult pwm(std::istream& arguments) override;
    tsResult rail(std::istream& arguments) override;
    tsResult fault(std::istream& arguments) override;
    tsResult wiring(std::istream& arguments) override;
    tsResult fail(std::istream& arguments) override;
    tsResult time(std::istream& arguments) override;
    tsResult advance(std::istream& arguments) override;
    tsResult violations(std::istream& arguments) override;
    tsResult history(std::istream& arguments) override;
    tsResult held(std::istream& arguments) override;
    tsResult before(std::istream& arguments) override;
    tsResult trace(std::istream& arguments) override;
    tsResult claim(std::istream& arguments) override;
    tsResult spiMode(std::istream& arguments) override;
    tsResult uio(std::istream& arguments) override;
    tsResult systemRam(std::istream& arguments) override;
    tsResult bridge(std::istream& arguments) override;

    bool driveTrigger(int level) override;
    tsResult undeclaredViolations() override;

    // Ends the trace, if any, at the current virtual time: its last changes and its closing time. The message of a
    // trace that could not be written ("" when it was).
    std::string endTrace();

private:
    // The violations recorded from first on, one line each.
    std::vector<tcValues> violationLines(std::size_t first);

    emu::tcEmulatedBoard& mBoard;
    // What the run has declared with `violations N`: the violations it provoked on purpose.
    std::size_t mDeclaredViolations = 0;
};

}  // namespace camsim
