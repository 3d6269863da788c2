// A board's command session: dispatch through the command table, the handler chain and the trigger edges.
#include "camsim/board_session.h"

#include <sstream>
#include <stdexcept>

#include "camsim/command_table.h"
#include "framekit/register_file.h"

namespace camsim
{

// Connects the emulator's stream to the board's streamer only when an emulator is given, and makes
// the trigger machinery only when the board lists trigger pins; only the first pin of triggerPins
// is watched.
tcBoardSession::tcBoardSession(RozEdarur::tcSensorBoard& aBoard, tcEmulatorFace* aEmulator, int aSensorType)
    : mBoard(&aBoard),
      mEmulator(aEmulator),
      mSensorType(aSensorType)
{
    if (mEmulator != nullptr)
    {
        mEmulator->connectStream(aBoard.getStreamer());
    }
    // Without trigger pins mEdges and mDelivery stay null, so edges() answers null and the edge
    // command refuses.
    if (aBoard.triggerPins().empty())
    {
        return;
    }
    mEdges = std::make_unique<RozEdarur::tcGpioEdgeSource>(aBoard.triggerGpio(), aBoard.triggerPins().front());
    // The delivery is handed *mEdges, so the edge source has to be made first; being declared
    // after mEdges, mDelivery is also destroyed before it.
    mDelivery = std::make_unique<RozEdarur::tcEdgeDelivery>(aBoard, *mEdges);
}

// No board: mBoard stays null, so board() throws for every command that needs it, and sensorType()
// answers 0.
tcBoardSession::tcBoardSession(tcEmulatorFace& aEmulator)
    : mBoard(nullptr),
      mEmulator(&aEmulator),
      mSensorType(0)
{
}

tcBoardSession::~tcBoardSession()
{
    // Only the board constructor connected the stream, and it did so only with an emulator, so
    // only that case is disconnected.
    if (mBoard != nullptr && mEmulator != nullptr)
    {
        mEmulator->connectStream(nullptr);
    }
    if (mDelivery != nullptr)
    {
        // Delivery is stopped in the body, while the edge source and the handler chain still
        // exist.
        mDelivery->stop();
    }
    // The handlers the board made are the framework's to delete, before the board.
    RozEdarur::deleteHandlerChain(mChainHead);
}

RozEdarur::tcSensorBoard& tcBoardSession::board()
{
    // Reached by any board command run on a session made from the emulator alone.
    if (mBoard == nullptr)
    {
        throw std::runtime_error("no board yet: it is made after the emulated board's set-up");
    }
    return *mBoard;
}

tsResult tcBoardSession::run(const std::string& aName, std::istream& aArguments)
{
    // Looks the name up in the command table; the overload below does the checks and the call.
    const tsCommand* command = findCommand(aName);
    if (command == nullptr)
    {
        throw std::runtime_error("unknown command: " + aName);
    }
    return run(*command, aArguments);
}

tsResult tcBoardSession::run(const tsCommand& aCommand, std::istream& aArguments)
{
    // An emulator-only command is refused before its handler runs, so it never touches the real
    // board.
    if (aCommand.emulatorOnly && mEmulator == nullptr)
    {
        throw std::runtime_error(std::string(aCommand.name) +
                                 ": a command of the emulated board (camsim), refused on the real board");
    }
    tsResult result = aCommand.handler(*this, aArguments);
    std::string extra;
    // Left-over words are checked only after a successful handler. A failed command reports its
    // own failure instead. Example: "peek 5 6": the handler takes 5, the check then reads "6" and
    // throws "too many arguments for peek: 6".
    if (result.failure.empty() && aArguments >> extra)
    {
        throw std::runtime_error(std::string("too many arguments for ") + aCommand.name + ": " + extra);
    }
    return result;
}

const std::map<std::string, RozEdarur::tcAbstractHandler*>& tcBoardSession::buildHandlers()
{
    // The chain is built at most once; a second call throws rather than make a second chain.
    if (mChainHead != nullptr)
    {
        throw std::runtime_error("the handlers exist already");
    }
    // The board makes the chain and fills mCommands with its command names; mChainHead is then the
    // first handler of a list linked through next().
    mChainHead = board().getCustomHandlers(nullptr, &mCommands);
    // Each handler of the chain watches the register file on its own.
    RozEdarur::tcRegisterFile& registers = *RozEdarur::tcRegisterFile::getInstance(nullptr, true);
    for (RozEdarur::tcAbstractHandler* handler = mChainHead; handler != nullptr; handler = handler->next())
    {
        registers.registerObserver(handler);
    }
    return mCommands;
}

std::string tcBoardSession::command(std::string& aName, std::string& aArguments)
{
    if (mChainHead == nullptr)
    {
        throw std::runtime_error("no handlers: run getCustomHandlers first");
    }
    // The whole request goes to the head of the chain, and its reply is returned as it is.
    return mChainHead->execute(aName, aArguments);
}

tsResult setUpEmulator(tcEmulatorFace& aEmulator, const std::string& aLine)
{
    // The first word is the command's name and the rest of the line stays in the stream as its
    // arguments. Example: "claim 0x49" gives name "claim" with "0x49" left. A blank line gives an
    // empty name, which no row has, so it throws.
    std::istringstream words(aLine);
    std::string name;
    words >> name;
    const tsCommand* command = findCommand(name);
    if (command == nullptr || !command->emulatorOnly)
    {
        throw std::runtime_error("not a command of the emulated board: " + name);
    }
    // A session without a board, so a board command cannot slip through; it is destroyed at the
    // end of this call.
    tcBoardSession session(aEmulator);
    tsResult result = session.run(*command, words);
    // A failure that the command reports in its result becomes an exception here.
    if (!result.failure.empty())
    {
        throw std::runtime_error(result.failure);
    }
    return result;
}

}  // namespace camsim
