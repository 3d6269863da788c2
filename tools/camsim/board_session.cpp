// A board's command session: dispatch through the command table, the handler chain and the trigger edges.
#include "camsim/board_session.h"

#include <sstream>
#include <stdexcept>

#include "camsim/command_table.h"
#include "framekit/register_file.h"

namespace camsim
{

tcBoardSession::tcBoardSession(RozEdarur::tcSensorBoard& board, tcEmulatorFace* emulator, int sensorType)
    : mBoard(&board),
      mEmulator(emulator),
      mSensorType(sensorType)
{
    if (board.triggerPins().empty())
    {
        return;
    }
    mEdges = std::make_unique<RozEdarur::tcGpioEdgeSource>(board.triggerGpio(), board.triggerPins().front());
    mDelivery = std::make_unique<RozEdarur::tcEdgeDelivery>(board, *mEdges);
}

tcBoardSession::tcBoardSession(tcEmulatorFace& emulator)
    : mBoard(nullptr),
      mEmulator(&emulator),
      mSensorType(0)
{
}

tcBoardSession::~tcBoardSession()
{
    if (mDelivery != nullptr)
    {
        mDelivery->stop();
    }
    // The handlers the board made are the framework's to delete, before the board.
    RozEdarur::deleteHandlerChain(mChainHead);
}

RozEdarur::tcSensorBoard& tcBoardSession::board()
{
    if (mBoard == nullptr)
    {
        throw std::runtime_error("no board yet: it is made after the emulated board's set-up");
    }
    return *mBoard;
}

tsResult tcBoardSession::run(const std::string& name, std::istream& arguments)
{
    const tsCommand* command = findCommand(name);
    if (command == nullptr)
    {
        throw std::runtime_error("unknown command: " + name);
    }
    return run(*command, arguments);
}

tsResult tcBoardSession::run(const tsCommand& command, std::istream& arguments)
{
    if (command.emulatorOnly && mEmulator == nullptr)
    {
        throw std::runtime_error(std::string(command.name) +
                                 ": a command of the emulated board (camsim), refused on the real board");
    }
    tsResult result = command.handler(*this, arguments);
    std::string extra;
    if (result.failure.empty() && arguments >> extra)
    {
        throw std::runtime_error(std::string("too many arguments for ") + command.name + ": " + extra);
    }
    return result;
}

const std::map<std::string, RozEdarur::tcAbstractHandler*>& tcBoardSession::buildHandlers()
{
    if (mChainHead != nullptr)
    {
        throw std::runtime_error("the handlers exist already");
    }
    mChainHead = board().getCustomHandlers(nullptr, &mCommands);
    // Each handler of the chain watches the register file on its own.
    RozEdarur::tcRegisterFile& registers = *RozEdarur::tcRegisterFile::getInstance(nullptr, true);
    for (RozEdarur::tcAbstractHandler* handler = mChainHead; handler != nullptr; handler = handler->next())
    {
        registers.registerObserver(handler);
    }
    return mCommands;
}

std::string tcBoardSession::command(std::string& name, std::string& arguments)
{
    if (mChainHead == nullptr)
    {
        throw std::runtime_error("no handlers: run getCustomHandlers first");
    }
    return mChainHead->execute(name, arguments);
}

tsResult setUpEmulator(tcEmulatorFace& emulator, const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    const tsCommand* command = findCommand(name);
    if (command == nullptr || !command->emulatorOnly)
    {
        throw std::runtime_error("not a command of the emulated board: " + name);
    }
    tcBoardSession session(emulator);
    tsResult result = session.run(*command, words);
    if (!result.failure.empty())
    {
        throw std::runtime_error(result.failure);
    }
    return result;
}

}  // namespace camsim
