// tcClockHandler: the framework's handler of the clock-setting commands "SCLK" and "GCLK".
#pragma once

#include <map>
#include <string>

#include "framekit/abstract_handler.h"

namespace RozEdarur
{

class tcClockHandler : public tcAbstractHandler
{
public:
    // Enters itself in the command map (when not null) under "SCLK" and "GCLK", replacing existing entries.
    tcClockHandler(tcSensorBoard* aBoard, tcAbstractHandler* aNext,
                   std::map<std::string, tcAbstractHandler*>* aCommands);

    // "SCLK <n>": the board's setClockSetting(n); "GCLK": its getClockSetting, the value as payload.
    std::string execute(std::string& aCommand, std::string& aArguments) override;
};

}  // namespace RozEdarur
