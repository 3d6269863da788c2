// camsim::tcBoardSession: a loaded board and what its commands keep between calls (handler chain, trigger edges).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "camsim/command_result.h"
#include "camsim/emulator_face.h"
#include "camsim/script_arguments.h"
#include "framekit/abstract_handler.h"
#include "framekit/edge_delivery.h"
#include "framekit/gpio_edge_source.h"
#include "framekit/sensor_board.h"

namespace camsim
{

struct tsCommand;

class tcBoardSession
{
public:
    // The board and the emulator (null on the real board) must outlive the session; sensorType is what the
    // plug-in's sensorType answered.
    tcBoardSession(RozEdarur::tcSensorBoard& aBoard, tcEmulatorFace* aEmulator, int aSensorType);
    // Before the board is made: the emulated board's commands only, so that the board's construction meets what
    // they set up (camsim's --board); a command that needs the board fails.
    explicit tcBoardSession(tcEmulatorFace& aEmulator);
    ~tcBoardSession();
    tcBoardSession(const tcBoardSession&) = delete;
    tcBoardSession& operator=(const tcBoardSession&) = delete;

    // Runs the command of the table with its arguments' words; throws std::runtime_error for an unknown command,
    // a bad or left-over argument, or a command of the emulated board where there is none.
    tsResult run(const std::string& aName, tcArguments& aArguments);
    tsResult run(const tsCommand& aCommand, tcArguments& aArguments);

    // Throws std::runtime_error before the board is made.
    RozEdarur::tcSensorBoard& board();
    int sensorType() const { return mSensorType; }
    // Valid for the commands the table marks emulator-only.
    tcEmulatorFace& emulator() { return *mEmulator; }
    bool emulated() const { return mEmulator != nullptr; }

    // Builds the board's handler chain (once), each handler watching the register file; the command names.
    const std::map<std::string, RozEdarur::tcAbstractHandler*>& buildHandlers();
    // The chain's reply to a text command; throws before buildHandlers.
    std::string command(std::string& aName, std::string& aArguments);
    // Null when the board has no trigger input.
    RozEdarur::tcGpioEdgeSource* edges() { return mEdges.get(); }

    // The text of the last result a script showed, for expect.
    const std::string& lastResult() const { return mLastResult; }
    void setLastResult(std::string aText) { mLastResult = std::move(aText); }

private:
    RozEdarur::tcSensorBoard* mBoard;
    tcEmulatorFace* mEmulator;
    int mSensorType;
    std::map<std::string, RozEdarur::tcAbstractHandler*> mCommands;
    RozEdarur::tcAbstractHandler* mChainHead = nullptr;
    std::unique_ptr<RozEdarur::tcGpioEdgeSource> mEdges;
    std::unique_ptr<RozEdarur::tcEdgeDelivery> mDelivery;
    std::string mLastResult;
};

// One line of the emulated board's commands ("claim 0x49") before the board is made, on a session without the
// board; throws std::runtime_error for a command that is not the emulated board's, a bad argument or a failed check.
tsResult setUpEmulator(tcEmulatorFace& aEmulator, const std::string& aLine);

}  // namespace camsim
