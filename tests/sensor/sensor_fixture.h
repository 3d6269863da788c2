// Test fixture: a tc120MXS on the emulated board, run in a scratch working directory for its board files.
#pragma once

#include "sensor/sensor_messages.h"
#include "sensor/tc120mxs.h"
#include "tests/platform/board_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class tcSensorTest : public tcBoardTest
{
protected:
    void SetUp() override
    {
        tcBoardTest::SetUp();
        char pattern[] = "/tmp/sensor_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDirectory = pattern;
        ASSERT_EQ(chdir(mDirectory.c_str()), 0);
    }
    void TearDown() override
    {
        mSensor.reset();
        ASSERT_EQ(chdir("/"), 0);
        std::filesystem::remove_all(mDirectory);
        tcBoardTest::TearDown();
    }

    // How far the sensor's control lines are brought once it is constructed. The sensor takes register frames only
    // out of reset and clocked, so tests of register traffic start it running, as power-up and the clock do.
    enum class teStart
    {
        eeConstructed,
        eeReleased,
        eeRunning,
    };

    tc120MXS& sensor()
    {
        if (!mSensor)
        {
            stdoutOf([this] { mSensor = std::make_unique<tc120MXS>("/dev/spidev0.0"); });
            platform::tcSystem& system = platform::sys();
            if (mStart != teStart::eeConstructed)
            {
                // Held in reset with the clock off since power-on as long as a reset needs, then out of reset as
                // long as the sensor needs before its first frame, as power-up leaves it.
                system.usleep(emu::tcSpiSensorModel::kMinResetUs);
                system.gpioSetValue(system.gpioFind("XRESET"), 1);
                system.usleep(emu::tcSpiSensorModel::kReleaseToFrameUs);
            }
            if (mStart == teStart::eeRunning)
            {
                system.gpioSetValue(system.gpioFind("MCLK_ENABLE"), 1);
                system.usleep(emu::tcSpiSensorModel::kClockSettleUs);
            }
        }
        return *mSensor;
    }

    static void writeFile(const std::string& aName, const std::string& aText) { std::ofstream(aName) << aText; }

    // Every transfer the sensor's SPI port received, as bytes.
    std::vector<std::vector<std::uint8_t>> frames()
    {
        std::vector<std::vector<std::uint8_t>> all;
        for (const auto& transfer : mBoard.sensor().transfers())
        {
            all.push_back(transfer.bytes);
        }
        return all;
    }
    std::size_t frameCount() { return mBoard.sensor().transfers().size(); }

    std::string mDirectory;
    teStart mStart = teStart::eeRunning;
    std::unique_ptr<tc120MXS> mSensor;
};
