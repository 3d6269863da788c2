// tcScriptRunner: runs script lines against a loaded board, one result line per command.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "camsim/board_session.h"
#include "camsim/command_result.h"

namespace camsim
{

class tcScriptRunner
{
public:
    // The board and the emulator (null on the real board) must outlive the runner; sensorType is what the
    // plug-in's sensorType answered.
    tcScriptRunner(RozEdarur::tcSensorBoard& aBoard, tcEmulatorFace* aEmulator, int aSensorType,
                   std::ostream& aResults);

    // Runs every line; stops at the first line that fails and answers false (after its "! line N:" result).
    bool run(std::istream& aScript);

    // The longest script line read, in characters: a longer one fails its line.
    static constexpr std::size_t kLineLimit = 65536;

private:
    // Executes one command line and shows its result; throws std::runtime_error for a bad line.
    void execute(const std::string& aLine);
    void show(const std::vector<tcValues>& aLines);

    tcEmulatorFace* mEmulator;
    std::ostream& mResults;
    tcBoardSession mSession;
};

}  // namespace camsim
