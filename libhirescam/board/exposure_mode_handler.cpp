// The exposure-mode handler: external exposure through a text command or a register-file word.
#include "board/exposure_mode_handler.h"
#include "board/register_file_words.h"

#include "boardio/string_tokenizer.h"
#include "framekit/external_exposure.h"

namespace RozEdarur
{

namespace
{

// A board that does not derive from tcExternalExposure gives null here, which both update() and
// execute() take as having no external exposure.
tcExternalExposure* externalExposure(tcSensorBoard* apBoard) { return dynamic_cast<tcExternalExposure*>(apBoard); }

}  // namespace

tcExposureModeHandler::tcExposureModeHandler(tcSensorBoard* apBoard, tcAbstractHandler* apNext,
                                             std::map<std::string, tcAbstractHandler*>* apCommands)
    : tcAbstractHandler(apBoard, apNext)
{
    if (apCommands != nullptr)
    {
        (*apCommands)["EXPM"] = this;
    }
}

void tcExposureModeHandler::update(tsUpdate aNotification)
{
    // Only a write to the external-exposure word is handled; every other notification passes
    // untouched.
    if (aNotification.kind != eeRegisterWrite || aNotification.address != words::kExternalExposure)
    {
        return;
    }
    // A board without external exposure leaves the word to other observers: it is not marked handled.
    tcExternalExposure* external = externalExposure(mBoard);
    if (external != nullptr)
    {
        // Any nonzero word value turns external exposure on; 0 turns it off.
        external->setExternalExposure(aNotification.value != 0);
        aNotification.handled = true;
    }
}

std::string tcExposureModeHandler::execute(std::string& aCommand, std::string& aArguments)
{
    // Every command but "EXPM" goes on to the next handler in the chain, so this handler can sit
    // in front of the framework's others.
    if (aCommand != "EXPM")
    {
        return tcAbstractHandler::execute(aCommand, aArguments);
    }
    tcStringTokenizer tokens(aArguments, ' ');
    teExposureModeOp op = eeExposureModeGet;
    bool flag = false;
    // Any argument at all makes this a set, whatever number it reads.
    if (tokens.hasNext())
    {
        int mode = 0;
        tokens.nextInt(&mode);
        op = eeExposureModeSet;
        // Mode 0 on the command line stands for external exposure on.
        flag = mode == 0;
    }
    const int code = execute(op, flag);
    if (op == eeExposureModeGet && code == eeSuccess)
    {
        // The answer uses the command line's numbering: after "EXPM 0" sets the flag, "EXPM"
        // answers 0.
        return ack() + carrotNumber(flag ? 0 : 1);
    }
    return nack(code);
}

int tcExposureModeHandler::execute(teExposureModeOp aOp, bool& aValue)
{
    tcExternalExposure* external = mBoard == nullptr ? nullptr : externalExposure(mBoard);
    if (external == nullptr)
    {
        return eeNotSupported;
    }
    // An op that is neither set nor get changes nothing and still returns eeSuccess.
    if (aOp == eeExposureModeSet)
    {
        external->setExternalExposure(aValue);
    }
    else if (aOp == eeExposureModeGet)
    {
        aValue = external->getExternalExposure();
    }
    return eeSuccess;
}

}  // namespace RozEdarur
