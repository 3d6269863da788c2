// Chain passing and reply texts of command handlers.
#include "framekit/abstract_handler.h"

#include "framekit/enumerations.h"

namespace RozEdarur
{

// Derived handlers call this for commands they do not answer, so an unknown command walks the
// whole chain before it is refused.
std::string tcAbstractHandler::execute(std::string& aCommand, std::string& aArguments)
{
    if (mNext == nullptr)
    {
        return nack(eeUnknownCommand);
    }
    return mNext->execute(aCommand, aArguments);
}

void deleteHandlerChain(tcAbstractHandler* aHead)
{
    while (aHead != nullptr)
    {
        // The next link is read before the delete, since the handler's mNext cannot be read once
        // it is freed. A null head deletes nothing.
        tcAbstractHandler* next = aHead->next();
        delete aHead;
        aHead = next;
    }
}

void tcAbstractHandler::notifyEvent(int aEvent)
{
    if (mNext != nullptr)
    {
        mNext->notifyEvent(aEvent);
    }
}

std::string tcAbstractHandler::ack(const std::string* aPayload)
{
    // The payload follows without a separator: ack(carrotNumber(5)) gives "ACK^5".
    return aPayload == nullptr ? std::string("ACK") : "ACK" + *aPayload;
}

std::string tcAbstractHandler::ack(const std::string& aPayload) { return ack(&aPayload); }

// nack(eeArgumentOutOfRange) gives "NACK^3".
std::string tcAbstractHandler::nack(int aCode) { return "NACK^" + std::to_string(aCode); }

std::string tcAbstractHandler::carrotNumber(int aNumber) { return "^" + std::to_string(aNumber); }

}  // namespace RozEdarur
