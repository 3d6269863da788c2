// Clock-setting commands.
#include "framekit/clock_handler.h"

#include "framekit/enumerations.h"
#include "framekit/sensor_board.h"
#include "framekit/text_arguments.h"

#include <utility>

namespace RozEdarur
{

tcClockHandler::tcClockHandler(tcSensorBoard* board, tcAbstractHandler* next,
                               std::map<std::string, tcAbstractHandler*>* commands)
    : tcAbstractHandler(board, next)
{
    if (commands == nullptr)
    {
        return;
    }
    // Both names or neither: a constructor that throws frees this handler, so the map must not name it then.
    const auto setter = commands->emplace("SCLK", this);
    tcAbstractHandler* const replaced = setter.second ? nullptr : std::exchange(setter.first->second, this);
    try
    {
        (*commands)["GCLK"] = this;
    }
    catch (...)
    {
        if (setter.second)
        {
            commands->erase(setter.first);
        }
        else
        {
            setter.first->second = replaced;
        }
        throw;
    }
}

std::string tcClockHandler::execute(std::string& command, std::string& arguments)
{
    if (command != "SCLK" && command != "GCLK")
    {
        return tcAbstractHandler::execute(command, arguments);
    }
    if (mBoard == nullptr)
    {
        return nack(eeNotSupported);
    }
    if (command == "GCLK")
    {
        int setting = 0;
        int code = mBoard->getClockSetting(setting);
        return code == eeSuccess ? ack(carrotNumber(setting)) : nack(code);
    }
    int setting = 0;
    switch (firstIntArgument(arguments, setting))
    {
    case teArgument::eeMissing:
        return nack(eeMissingArgument);
    case teArgument::eeNotANumber:
        return nack(eeArgumentOutOfRange);
    case teArgument::eeRead:
        break;
    }
    int code = mBoard->setClockSetting(setting);
    return code == eeSuccess ? ack() : nack(code);
}

}  // namespace RozEdarur
