// tc120MXS register access: SPI write frames, the shadow copy and its bit fields, under the register lock.
#include "logsink/log.h"
#include "sensor/register_lock.h"
#include "sensor/sensor_messages.h"
#include "sensor/spi_frame.h"
#include "sensor/tc120mxs.h"

#include <cassert>

LOG_DEFINE_CATEGORY(Sensor)

namespace
{

// The shadow entry of a register, entered as 0 with a warning when the register was never written.
std::uint32_t& shadowEntry(std::map<std::uint16_t, std::uint32_t>& aShadow, std::uint16_t aAddress,
                           const char* apOperation)
{
    const auto found = aShadow.find(aAddress);
    if (found != aShadow.end())
    {
        return found->second;
    }
    LOG(Sensor, Warning) << "Warning: " << apOperation << " called but register: " << aAddress
                         << " was not in shadow register";
    return aShadow[aAddress];
}

}  // namespace

tsSensorResult tc120MXS::writeRegister(std::uint16_t aAddress, std::uint32_t aValue)
{
    tcRegisterLockGuard guard(mRegisterLock);
    return writeRegisterUnlocked(aAddress, aValue);
}

tsSensorResult tc120MXS::writeRegisterUnlocked(std::uint16_t aAddress, std::uint32_t aValue)
{
    auto frame = sensor120mxs::registerWriteFrame(aAddress, aValue);
    const bool sent = mSpi.write(reinterpret_cast<char*>(frame.data()), static_cast<long>(frame.size())) ==
                      static_cast<long>(frame.size());
    if (!sent)
    {
        // The device has said why; this names the register whose shadow value the sensor did not get.
        LOG(Sensor, Error) << sensor_messages::kWriteRegister << ": register " << aAddress
                           << " not sent to the sensor\n";
    }
    // Kept even so: later field writes build on the value meant for the sensor and send it again.
    mShadow[aAddress] = aValue;
    return sent ? tsSensorResult::done() : tsSensorResult::notSent(aAddress);
}

tsSensorResult tc120MXS::readShadowRegister(std::uint16_t aAddress, std::uint32_t& aValue)
{
    tcRegisterLockGuard guard(mRegisterLock);
    const auto found = mShadow.find(aAddress);
    if (found == mShadow.end())
    {
        return {tsSensorResult::eeNeverWritten, aAddress};
    }
    aValue = found->second;
    return tsSensorResult::done();
}

tsSensorResult tc120MXS::setRegisterField(const sensor120mxs::tsField& aField, std::uint32_t aValue)
{
    return setRegisterFields({{aField, aValue}});
}

tsSensorResult tc120MXS::setRegisterFields(std::initializer_list<sensor120mxs::tsFieldValue> aFields)
{
    assert(aFields.size() != 0);
    const std::uint16_t address = aFields.begin()->field.address;
    // One locked step, so no other write can fall between the read and the write of the register.
    tcRegisterLockGuard guard(mRegisterLock);
    std::uint32_t value = shadowEntry(mShadow, address, "setRegisterField");
    for (const sensor120mxs::tsFieldValue& field : aFields)
    {
        assert(field.field.address == address);
        value = sensor120mxs::withField(value, field.field, field.value);
    }
    return writeRegisterUnlocked(address, value);
}

std::uint32_t tc120MXS::getRegisterField(const sensor120mxs::tsField& aField)
{
    tcRegisterLockGuard guard(mRegisterLock);
    return sensor120mxs::fieldOf(shadowEntry(mShadow, aField.address, "getRegisterField"), aField);
}
