// Chain passing and reply texts of command handlers.
#include "framekit/abstract_handler.h"

#include "framekit/enumerations.h"

namespace RozEdarur
{

std::string tcAbstractHandler::execute(std::string& command, std::string& arguments)
{
    if (mNext == nullptr)
    {
        return nack(eeUnknownCommand);
    }
    return mNext->execute(command, arguments);
}

void deleteHandlerChain(tcAbstractHandler* head)
{
    while (head != nullptr)
    {
        tcAbstractHandler* next = head->next();
        delete head;
        head = next;
    }
}

void tcAbstractHandler::notifyEvent(int event)
{
    if (mNext != nullptr)
    {
        mNext->notifyEvent(event);
    }
}

std::string tcAbstractHandler::ack(const std::string* payload)
{
    return payload == nullptr ? std::string("ACK") : "ACK" + *payload;
}

std::string tcAbstractHandler::ack(const std::string& payload) { return ack(&payload); }

std::string tcAbstractHandler::nack(int code) { return "NACK^" + std::to_string(code); }

std::string tcAbstractHandler::carrotNumber(int number) { return "^" + std::to_string(number); }

}  // namespace RozEdarur
