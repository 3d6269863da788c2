// tcExposureModeHandler: the "EXPM" command and register-file word 0x3A200, for boards with external exposure.
#pragma once

#include "framekit/abstract_handler.h"
#include "framekit/sensor_board.h"

#include <map>
#include <string>

namespace RozEdarur
{

enum teExposureModeOp : int
{
    eeExposureModeSet = 0,
    eeExposureModeGet = 1,
};

class tcExposureModeHandler : public tcAbstractHandler
{
public:
    // Enters itself in the command map (when not null) as "EXPM", replacing an existing entry.
    tcExposureModeHandler(tcSensorBoard* apBoard, tcAbstractHandler* apNext,
                          std::map<std::string, tcAbstractHandler*>* apCommands);

    void update(tsUpdate aNotification) override;
    // "EXPM 0" sets the external-exposure flag, any other number clears it; "EXPM" alone answers 0 when it is set,
    // 1 when not. Boards without external exposure answer nack(7).
    std::string execute(std::string& aCommand, std::string& aArguments) override;
    // 0, or 7 when the board has no external exposure.
    int execute(teExposureModeOp aOp, bool& aValue);
};

}  // namespace RozEdarur
