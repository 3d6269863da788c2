// The texts the board object's log lines start with, for those that tools and scripts read.
#pragma once

#include "logsink/log.h"

namespace RozEdarur
{

// The board object's category (board.cpp defines it).
LOG_DECLARE_CATEGORY(Board)

}  // namespace RozEdarur

namespace board_messages
{

// camsim and camrun show these lines as they come; bring-up scripts and the framework's users grep for them to see
// which register words changed, which trigger edges arrived and which exposure the board reports, so each text
// stays as it is, byte for byte.
inline constexpr const char* kRegisterNotification = "tcRegFileObs::update register: ";
inline constexpr const char* kGpioNotification = "tc120MXSSensorBoard::Handler: gpio ";
inline constexpr const char* kGpioNotificationValue = " notification. currently ";
inline constexpr const char* kGetExposure = "getExposure: ";
inline constexpr const char* kMinFrameInterval = "setFrameInterval min interval: ";
inline constexpr const char* kSyncError = "Error starting capture (failed to get all channels synced)\n";

}  // namespace board_messages
