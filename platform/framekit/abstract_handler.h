// tcAbstractHandler: one link of the framework's chain of text-command handlers, and the reply texts.
#pragma once

#include <string>

#include "framekit/observer.h"

namespace RozEdarur
{

class tcSensorBoard;

class tcAbstractHandler : public tcObserver
{
public:
    tcAbstractHandler(tcSensorBoard* aBoard, tcAbstractHandler* aNext)
        : mBoard(aBoard),
          mNext(aNext)
    {
    }
    ~tcAbstractHandler() override = default;

    // Answers the command or passes it to the next handler; at the chain's end the reply is
    // nack(eeUnknownCommand).
    virtual std::string execute(std::string& aCommand, std::string& aArguments);
    // Hands a framework event along the whole chain; a handler that acts on it still passes it on.
    virtual void notifyEvent(int aEvent);

    tcAbstractHandler* next() const { return mNext; }

    // Reply texts: "ACK" followed directly by the payload, "NACK^<code>", and "^<n>" as a payload.
    static std::string ack(const std::string* aPayload = nullptr);
    static std::string ack(const std::string& aPayload);
    static std::string nack(int aCode);
    static std::string carrotNumber(int aNumber);

protected:
    tcSensorBoard* mBoard;
    tcAbstractHandler* mNext;
};

// Deletes a chain from head to its end, as the framework does before it deletes the board that made it.
void deleteHandlerChain(tcAbstractHandler* aHead);

}  // namespace RozEdarur
