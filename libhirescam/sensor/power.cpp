// tc120MXS construction, power-up with the supply check, power-down, and GPIO lookup by device-tree name.
#include "ini_reader.h"
#include "system.h"
#include "tc120mxs.h"

#include <array>
#include <iostream>
#include <stdexcept>

namespace
{

const char* const kConstructor = "tc120MXS::tc120MXS(std::__cxx11::string)";
const char* const kPowerUp = "int tc120MXS::powerUp()";
const char* const kPowerDown = "void tc120MXS::powerDown()";

// Supply-check converter on the board: I2C bus 1, address 0x49, 2.5 V reference.
constexpr int kAdcBus = 1;
constexpr int kAdcAddress = 0x49;
constexpr float kAdcReferenceVolts = 2.5F;

// SPI settings of the sensor port: mode 0, most significant bit first, 8-bit words, 4 MHz.
constexpr std::uint32_t kSpiMode = 0;
constexpr std::uint8_t kSpiBitsPerWord = 8;
constexpr std::uint32_t kSpiSpeedHz = 4000000;

// Power-on timing of the board's reset sequence.
constexpr useconds_t kResetHoldUs = 300000;    // reset held low 300 ms with the clock off
constexpr useconds_t kResetReleaseUs = 10000;  // 10 ms for the sensor to leave reset
constexpr useconds_t kAdcSettleUs = 5000;      // 5 ms after the converter's first, discarded conversion

const char* const kLimitFile = "120mxs_sensor.ini";
const char* const kMaximaSection = "Voltages_Max";
const char* const kMinimaSection = "Voltages_Min";

// The supplies in channel order, as the converter sees them ("_DIV2": through a halving divider).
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
Corvid::tcGpioSingle outputLine(const char* apName)
{
    const int pin = GetPinFromDTName(apName);
    if (pin < 0)
    {
        throw std::runtime_error(std::string("GPIO ") + apName + " not found in DT");
    }
    Corvid::tcGpioSingle line(static_cast<unsigned>(pin));
    line.SetDirection(1, 0);
    return line;
}

}  // namespace

int GetPinFromDTName(const char* apName)
{
    const int pin = Corvid::tcGpio::GetPinFromDTName(apName);
    if (pin < 0)
    {
        std::cerr << "ERROR: GPIO " << apName << " not found in DT" << std::endl;
        return pin;
    }
    std::cout << "GPIO " << apName << "\t\t" << pin << std::endl;
    return pin;
}

tc120MXS::tc120MXS(const std::string& aSpiPath)
    : mAdc(kAdcBus, kAdcAddress, kAdcReferenceVolts),
      mSpi(aSpiPath),
      mRegisterLock(true)
{
    std::cout << kConstructor << ": Constructing tc120MXS" << std::endl;
    std::cout << kConstructor << ": Exporting/configuring120MXS control GPIOs" << std::endl;
    mReset = outputLine("XRESET");
    mClockEnable = outputLine("MCLK_ENABLE");
    std::cout << kConstructor << ": Configuring voltage check ADC..." << std::flush;
    mAdc.SetPowerDown(false);
    mAdc.SetInternalReference(true);
    std::cout << kConstructor << ": Done!" << std::endl;
}

tc120MXS::~tc120MXS() = default;

int tc120MXS::powerUp()
{
    std::cout << kPowerUp << ": Opening spidev..." << std::flush;
    const bool open = mSpi.isOpen();
    std::cout << kPowerUp << ": Done!" << std::endl;
    std::cout << kPowerUp << ": Configuring spidev..." << std::flush;
    if (!open)
    {
        throw std::runtime_error("Failed to open spidev");
    }
    tsSPIConfiguration configuration = mSpi.getConfiguration();
    std::cout << kPowerUp << "Setting bits to 8" << std::endl;
    configuration.mode = kSpiMode;
    configuration.lsbFirst = 0;
    configuration.bitsPerWord = kSpiBitsPerWord;
    configuration.speedHz = kSpiSpeedHz;
    if (!mSpi.setConfiguration(configuration))
    {
        return 1;
    }
    std::cout << kPowerUp << ": Done!" << std::endl;

    const INIReader limits(kLimitFile);
    std::cout << kPowerUp << ": toggling power supplies on" << std::endl;
    platform::tcSystem& system = platform::sys();
    mClockEnable.SetValue(0);
    mReset.SetValue(0);
    system.usleep(kResetHoldUs);
    mReset.SetValue(1);
    system.usleep(kResetReleaseUs);

    std::cout << kPowerUp << ": Verifying voltages..." << std::endl;
    float discarded = 0.0F;
    mAdc.Volts(0, discarded, true);
    system.usleep(kAdcSettleUs);
    bool good = true;
    for (std::size_t channel = 0; channel < kSupplies.size(); ++channel)
    {
        float reading = 0.0F;
        mAdc.Volts(static_cast<int>(channel), reading, true);
        std::cout << kSupplies[channel].name << ": " << static_cast<double>(reading) << std::endl;
        good = withinLimits(limits, kSupplies[channel], reading) && good;
    }
    return good ? 0 : -4;
}

void tc120MXS::powerDown()
{
    std::cout << kPowerDown << ": Powering down..." << std::flush;
    mReset.SetValue(0);
    std::cout << "Done!" << std::endl;
}
