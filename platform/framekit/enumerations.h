// Result codes and mode enumerations shared by the framework and its sensor-board plug-ins.
#pragma once

namespace RozEdarur
{

// Result of board operations and of command replies.
enum teNackCode : int
{
    eeSuccess = 0,
    eeUnknownCommand = 1,
    eeMissingArgument = 2,
    eeArgumentOutOfRange = 3,
    eeModeNotAccepted = 4,
    eeCaputreInProgress = 5,
    eeCaptureNotStarted = 6,
    eeNotSupported = 7,
};

enum teTriggerMode : int
{
    eeFreeRunning = 0,
    eeExternalTrigger = 1,
};

// Output pixel depth.
enum teBPPMode : int
{
    eeBPP16 = 0,
    eeBPP12Packed = 1,
    eeBPP8 = 2,
    eeBPP24 = 3,
};

enum teTestPattern : int
{
    eeTestPatternOff = 0,
    eeTestPatternRamp = 1,
    eeTestPatternHorizontalRamp = 16,
    eeTestPatternVerticalRamp = 17,
};

enum teShutterMode : int
{
    eeRollingShutter = 0,
    eeGlobalShutter = 1,
};

}  // namespace RozEdarur
