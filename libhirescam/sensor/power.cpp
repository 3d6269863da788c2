// tc120MXS construction, the power-up sequence (supplies, reset, clock, script), power-down, and GPIO lookup.
#include "boardio/ini_reader.h"
#include "logsink/log.h"
#include "sensor/sensor_messages.h"
#include "sensor/tc120mxs.h"
#include "sys/system.h"

#include <array>
#include <chrono>
#include <stdexcept>

namespace
{

LOG_DEFINE_CATEGORY(Power)

using sensor_messages::kConstructor;
using sensor_messages::kInitRegisters;
using sensor_messages::kPowerDown;
using sensor_messages::kPowerUp;

// Supply-check converter on the board: I2C bus 1, address 0x49, 2.5 V reference.
constexpr int kAdcBus = 1;
constexpr int kAdcAddress = 0x49;
constexpr float kAdcReferenceVolts = 2.5F;

// SPI settings of the sensor port: mode 0, most significant bit first, 8-bit words, 4 MHz.
constexpr std::uint32_t kSpiMode = 0;
constexpr std::uint8_t kSpiBitsPerWord = 8;
constexpr std::uint32_t kSpiSpeedHz = 4000000;

// The power-on sequence's waits, each from the board's power-on procedure (no data-sheet figure is known for them).
// Reset held low, with the master clock off, while the supplies come up: 300 ms.
constexpr std::chrono::microseconds kResetHold{300000};
// From the release of reset to the first measurement of the supplies: 10 ms for the sensor to leave reset.
constexpr std::chrono::microseconds kResetRelease{10000};
// After the converter's first conversion, which is discarded, before the supplies are read: 5 ms.
constexpr std::chrono::microseconds kConverterSettle{5000};
// The master clock running before the register script's first write: 10 µs.
constexpr std::chrono::microseconds kClockStart{10};

const char* const kInitScript = "120MXS_registers.txt";
const char* const kLimitFile = "120mxs_sensor.ini";
const char* const kMaximaSection = "Voltages_Max";
const char* const kMinimaSection = "Voltages_Min";

// The supplies in channel order, as the converter sees them ("_DIV2": through a halving divider, so the limits are
// half the rail's), with the built-in limits in volts that 120mxs_sensor.ini can override.
struct tsSupply
{
    const char* name;
    float minimum;
    float maximum;
};
constexpr std::array<tsSupply, 8> kSupplies{{
    {"5V_VIN_DIV2", 2.25F, 2.625F},
    {"3V8_DIV2", 1.805F, 1.995F},
    {"D_VDDH_3V5_DIV2", 1.70F, 1.80F},
    {"A_VDD_1V7", 1.60F, 1.80F},
    {"3V3_VIN_DIV2", 1.5675F, 1.7325F},
    {"A_VDDH_3V5_DIV2", 1.70F, 1.80F},
    {"D_VDD_1V7", 1.60F, 1.80F},
    {"2V5_VIN", 2.375F, 2.625F},
}};

// Within limits; the minimum is looked up only when the maximum holds. A reading at a limit passes.
bool withinLimits(const INIReader& aLimits, const tsSupply& aSupply, double aReading)
{
    if (aReading > aLimits.GetReal(kMaximaSection, aSupply.name, aSupply.maximum))
    {
        return false;
    }
    return aReading >= aLimits.GetReal(kMinimaSection, aSupply.name, aSupply.minimum);
}

// A control line as an output; a line missing from the device tree refuses the sensor object.
Corvid::tcGpioSingle outputLine(const char* apName, platform::tcSystem& aSystem)
{
    const int pin = GetPinFromDTName(apName, aSystem);
    if (pin < 0)
    {
        throw std::runtime_error(std::string("GPIO ") + apName + " not found in DT");
    }
    Corvid::tcGpioSingle line(static_cast<unsigned>(pin), aSystem);
    line.SetDirection(1, 0);
    return line;
}

}  // namespace

int GetPinFromDTName(const char* apName, platform::tcSystem& aSystem)
{
    const int pin = Corvid::tcGpio::GetPinFromDTName(apName, aSystem);
    if (pin < 0)
    {
        LOG(Power, Error) << "ERROR: GPIO " << apName << " not found in DT\n";
        return pin;
    }
    LOG(Power, Info) << "GPIO " << apName << "\t\t" << pin << '\n';
    return pin;
}

tc120MXS::tc120MXS(const std::string& aSpiPath, const platform::tsBoardSeam& aSeam)
    : mSeam(aSeam),
      mAdc(kAdcBus, kAdcAddress, kAdcReferenceVolts, aSeam.sys()),
      mSpi(aSpiPath, aSeam.sys()),
      mRegisterLock(true)
{
    LOG(Power, Info) << kConstructor << ": Constructing tc120MXS\n";
    LOG(Power, Info) << kConstructor << ": Exporting/configuring120MXS control GPIOs\n";
    mReset = outputLine("XRESET", mSeam.sys());
    mClockEnable = outputLine("MCLK_ENABLE", mSeam.sys());
    LOG(Power, Info) << kConstructor << ": Configuring voltage check ADC...";
    mAdc.SetPowerDown(false);
    mAdc.SetInternalReference(true);
    LOG(Power, Info) << kConstructor << ": Done!\n";
}

tc120MXS::~tc120MXS() = default;

// The sensor's power-up is two operations, because the board sets its frame pulse between them: powerUp (SPI port,
// reset, supplies), then SensorInitRegisters (clock, register script). Together they are the whole sequence.
tsSensorResult tc120MXS::powerUp()
{
    LOG(Power, Info) << kPowerUp << ": Opening spidev...";
    const bool open = mSpi.isOpen();
    LOG(Power, Info) << kPowerUp << ": Done!\n";
    LOG(Power, Info) << kPowerUp << ": Configuring spidev...";
    if (!open)
    {
        throw std::runtime_error("Failed to open spidev");
    }
    if (!configureSpi())
    {
        return {tsSensorResult::eeSpiSettingsRefused, 0};
    }
    LOG(Power, Info) << kPowerUp << ": Done!\n";

    const INIReader limits(kLimitFile, mSeam.directory);
    LOG(Power, Info) << kPowerUp << ": toggling power supplies on\n";
    mClockEnable.SetValue(0);
    mReset.SetValue(0);
    platform::sleepFor(mSeam.sys(), kResetHold);
    mReset.SetValue(1);
    platform::sleepFor(mSeam.sys(), kResetRelease);

    LOG(Power, Info) << kPowerUp << ": Verifying voltages...\n";
    return checkSupplies(limits);
}

void tc120MXS::SensorInitRegisters()
{
    mClockEnable.SetValue(1);
    platform::sleepFor(mSeam.sys(), kClockStart);
    LOG(Sensor, Info) << kInitRegisters << ": Configuring initial settings ";
    writeRegistersFromFile(kInitScript);
    LOG(Sensor, Info) << kInitRegisters << ": Done!\n";
}

bool tc120MXS::configureSpi()
{
    tsSPIConfiguration configuration = mSpi.getConfiguration();
    LOG(Power, Info) << kPowerUp << "Setting bits to 8\n";
    configuration.mode = kSpiMode;
    configuration.lsbFirst = 0;
    configuration.bitsPerWord = kSpiBitsPerWord;
    configuration.speedHz = kSpiSpeedHz;
    return mSpi.setConfiguration(configuration);
}

tsSensorResult tc120MXS::checkSupplies(const INIReader& aLimits)
{
    float discarded = 0.0F;
    if (mAdc.Volts(0, discarded, true) != 0)
    {
        return converterUnreadable(0);
    }
    platform::sleepFor(mSeam.sys(), kConverterSettle);
    // Every supply is read and shown, also after one has failed.
    tsSensorResult result = tsSensorResult::done();
    for (std::size_t channel = 0; channel < kSupplies.size(); ++channel)
    {
        float reading = 0.0F;
        if (mAdc.Volts(static_cast<int>(channel), reading, true) != 0)
        {
            return converterUnreadable(static_cast<std::uint32_t>(channel));
        }
        LOG(Power, Info) << kSupplies[channel].name << ": " << static_cast<double>(reading) << '\n';
        if (!withinLimits(aLimits, kSupplies[channel], reading) && result.isDone())
        {
            result = {tsSensorResult::eeSupplyOutOfLimits, static_cast<std::uint32_t>(channel)};
        }
    }
    return result;
}

tsSensorResult tc120MXS::converterUnreadable(std::uint32_t aChannel)
{
    // A failed conversion measured nothing: the rails may be fine, and further channels would fail alike.
    LOG(Power, Error) << kPowerUp << ": supply check stopped: the voltage converter could not be read (see above); "
                      << "the rails were not measured\n";
    return {tsSensorResult::eeConverterUnreadable, aChannel};
}

void tc120MXS::powerDown()
{
    LOG(Power, Info) << kPowerDown << ": Powering down...";
    mReset.SetValue(0);
    LOG(Power, Info) << "Done!\n";
}
