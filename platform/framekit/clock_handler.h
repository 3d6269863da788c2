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
    tcClockHandler(tcSensorBoard* board, tcAbstractHandler* next, std::map<std::string, tcAbstractHandler*>* commands);

    // "SCLK <n>": the board's setClockSetting(n); "GCLK": its getClockSetting, the value as payload.
    std::string execute(std::string& command, std::string& arguments) override;
};

}  // namespace RozEdarur
