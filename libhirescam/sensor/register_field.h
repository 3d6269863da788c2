// tsField: a right-aligned bit field of a 120MXS register, passed whole to the field reads and writes.
#pragma once

#include <cstdint>

namespace sensor120mxs
{

struct tsField
{
    std::uint16_t address;
    std::uint32_t mask;
    std::uint8_t shift;
};

// A value for one field, for fields of one register written together.
struct tsFieldValue
{
    tsField field;
    std::uint32_t value;
};

// The field's value within a whole register value.
constexpr std::uint32_t fieldOf(std::uint32_t aRegister, const tsField& aField)
{
    return (aRegister >> aField.shift) & aField.mask;
}

// The register value with the field set; bits of aValue outside the field are dropped.
constexpr std::uint32_t withField(std::uint32_t aRegister, const tsField& aField, std::uint32_t aValue)
{
    return (aRegister & ~(aField.mask << aField.shift)) | ((aValue & aField.mask) << aField.shift);
}

}  // namespace sensor120mxs
