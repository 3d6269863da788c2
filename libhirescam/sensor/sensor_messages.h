// The texts the sensor's log lines start with: the signatures of the functions that print them.
#pragma once

#include "logsink/log.h"

// The sensor's category (register_access.cpp defines it).
LOG_DECLARE_CATEGORY(Sensor)

namespace sensor_messages
{

// The sensor's progress and errors have always been prefixed with the printing function's signature. Bring-up
// logs of new boards are compared line by line with those of earlier ones, and the framework's users grep them
// for these prefixes, so each text stays as it is, byte for byte (the odd spacing included).
inline constexpr const char* kConstructor = "tc120MXS::tc120MXS(std::__cxx11::string)";
inline constexpr const char* kPowerUp = "int tc120MXS::powerUp()";
inline constexpr const char* kPowerDown = "void tc120MXS::powerDown()";
inline constexpr const char* kInitRegisters = "void tc120MXS::SensorInitRegisters()";
inline constexpr const char* kFromFile = "void tc120MXS::writeRegistersFromFile(const string&)";
inline constexpr const char* kSetExposure = "RozEdarur::teNackCode tc120MXS::setExposure(std::chrono::microseconds)";
inline constexpr const char* kWriteRegister = "void tc120MXS::writeRegisterUnlocked(uint16_t, uint32_t)";

}  // namespace sensor_messages
