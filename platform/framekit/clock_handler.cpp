// Clock-setting commands.
#include "framekit/clock_handler.h"

#include "framekit/enumerations.h"
#include "framekit/sensor_board.h"
#include "framekit/text_arguments.h"

#include <utility>

namespace RozEdarur
{

tcClockHandler::tcClockHandler(tcSensorBoard* aBoard, tcAbstractHandler* aNext,
                               std::map<std::string, tcAbstractHandler*>* aCommands)
    : tcAbstractHandler(aBoard, aNext)
{
    if (aCommands == nullptr)
    {
        return;
    }
    // Both names or neither: a constructor that throws frees this handler, so the map must not name it then.
    const auto setter = aCommands->emplace("SCLK", this);
    // When "SCLK" was already present, the previous handler is kept so it can be restored, and
    // exchange installs this one.
    tcAbstractHandler* const replaced = setter.second ? nullptr : std::exchange(setter.first->second, this);
    // operator[] may need a new map node for "GCLK" and can throw std::bad_alloc.
    try
    {
        (*aCommands)["GCLK"] = this;
    }
    catch (...)
    {
        // Undoing puts the map back as it was before the constructor: the inserted entry is erased
        // or the replaced pointer restored, and then the exception goes on.
        if (setter.second)
        {
            aCommands->erase(setter.first);
        }
        else
        {
            setter.first->second = replaced;
        }
        throw;
    }
}

std::string tcClockHandler::execute(std::string& aCommand, std::string& aArguments)
{
    // Every other command is passed along the chain.
    if (aCommand != "SCLK" && aCommand != "GCLK")
    {
        return tcAbstractHandler::execute(aCommand, aArguments);
    }
    // Without a board, both commands answer "NACK^7".
    if (mBoard == nullptr)
    {
        return nack(eeNotSupported);
    }
    if (aCommand == "GCLK")
    {
        int setting = 0;
        int code = mBoard->getClockSetting(setting);
        // On success the setting is the payload, so setting 20 replies "ACK^20"; otherwise the
        // board's code is the reply.
        return code == eeSuccess ? ack(carrotNumber(setting)) : nack(code);
    }
    int setting = 0;
    // A missing argument replies "NACK^2", and text that is not a number "NACK^3".
    switch (firstIntArgument(aArguments, setting))
    {
    case teArgument::eeMissing:
        return nack(eeMissingArgument);
    case teArgument::eeNotANumber:
        return nack(eeArgumentOutOfRange);
    case teArgument::eeRead:
        break;
    }
    // The number is not range-checked here; whatever code the board returns becomes the reply.
    int code = mBoard->setClockSetting(setting);
    return code == eeSuccess ? ack() : nack(code);
}

}  // namespace RozEdarur
