// The texts the plug-in's log lines start with, as bring-up logs and the framework's users know them.
#include "board/board_messages.h"
#include "sensor/sensor_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct tsPinnedText
{
    const char* name;
    const char* text;
    const char* expected;
};

// The other tests build their expected lines from these constants, so a changed text would pass them; this table
// is where a change shows, as it would in every log compared with an earlier board's.
TEST(tcLogPrefixesTest, TextsThatToolsAndUsersReadStayByteForByte)
{
    const tsPinnedText cases[] = {
        {"constructor", sensor_messages::kConstructor, "tc120MXS::tc120MXS(std::__cxx11::string)"},
        {"powerUp", sensor_messages::kPowerUp, "int tc120MXS::powerUp()"},
        {"powerDown", sensor_messages::kPowerDown, "void tc120MXS::powerDown()"},
        {"initRegisters", sensor_messages::kInitRegisters, "void tc120MXS::SensorInitRegisters()"},
        {"fromFile", sensor_messages::kFromFile, "void tc120MXS::writeRegistersFromFile(const string&)"},
        {"setExposure", sensor_messages::kSetExposure,
         "RozEdarur::teNackCode tc120MXS::setExposure(std::chrono::microseconds)"},
        {"writeRegister", sensor_messages::kWriteRegister, "void tc120MXS::writeRegisterUnlocked(uint16_t, uint32_t)"},
        {"registerNotification", board_messages::kRegisterNotification, "tcRegFileObs::update register: "},
        {"gpioNotification", board_messages::kGpioNotification, "tc120MXSSensorBoard::Handler: gpio "},
        {"gpioNotificationValue", board_messages::kGpioNotificationValue, " notification. currently "},
        {"getExposure", board_messages::kGetExposure, "getExposure: "},
        {"minFrameInterval", board_messages::kMinFrameInterval, "setFrameInterval min interval: "},
        {"syncError", board_messages::kSyncError, "Error starting capture (failed to get all channels synced)\n"},
    };
    for (const tsPinnedText& c : cases)
    {
        EXPECT_EQ(std::string(c.text), c.expected) << c.name;
    }
}

}  // namespace
