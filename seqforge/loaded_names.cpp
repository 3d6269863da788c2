// tcTimingGenerator's names of the last loaded file: filled from the file's symbol fields, looked up by name.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "seqforge/timing_generator.h"

namespace
{

// A missing name is reported on standard error with the message and the name. It gives a
// value-initialized T, 0 or an empty string, which a caller cannot tell from a stored 0 or empty
// value.
template <typename T>
T lookUp(const std::map<std::string, T>& aMap, const std::string& aName, const char* apMissingMessage)
{
    const auto found = aMap.find(aName);
    if (found == aMap.end())
    {
        std::fprintf(stderr, "%s%s\n", apMissingMessage, aName.c_str());
        return T{};
    }
    return found->second;
}

void printAssignment(const char* apKind, const char* apName, const char* apValue)
{
    std::printf("%s %s assigned to %s\n", apKind, apName, apValue);
    std::fflush(stdout);
}

}  // namespace

void tcTimingGenerator::RegisterNames(const std::uint8_t* apImage, const tsDataField* apDataFields)
{
    std::uint32_t offset = 0;
    // The offset advances in the loop's increment, so fields skipped by continue still move it
    // past their bytes.
    for (const tsDataField* field = apDataFields; field->type != eeFieldTerminate; offset += FieldSize(*field), ++field)
    {
        // Unnamed fields register nothing, but their bytes still count toward the offset.
        if (field->name == nullptr || field->name[0] == '\0')
        {
            continue;
        }
        const char* kind = nullptr;
        std::map<std::string, std::uint32_t>* map = nullptr;
        switch (field->type)
        {
        case eeFieldAddress:
            kind = "address";
            map = &mAddressMap;
            break;
        case eeFieldOpcode:
            kind = "opcode";
            map = &mOpcodeMap;
            break;
        case eeFieldVariable:
            kind = "variable";
            map = &mVariableMap;
            break;
        case eeFieldStringVar:
        {
            // The file holds up to the field's length of characters, not always a terminator.
            const char* text = reinterpret_cast<const char*>(apImage + offset);
            // strnlen stops at the field's length when no terminator lies within it.
            const std::string value(text, strnlen(text, field->length));
            // A later field with the same name replaces the earlier value.
            mStringVariableMap[field->name] = value;
            printAssignment("stringvar", field->name, value.c_str());
            continue;
        }
        default:
            // Other field types register nothing.
            continue;
        }
        // The value is read through GetFieldValue by kind and name, not from the running offset.
        const std::uint32_t value = static_cast<std::uint32_t>(GetFieldValue(kind, field->name, apImage, apDataFields));
        (*map)[field->name] = value;
        printAssignment(kind, field->name, std::to_string(value).c_str());
    }
}

// Empties all four tables. RegisterNames only adds and overwrites, so names from an earlier file
// stay unless this is called first.
void tcTimingGenerator::ClearMaps()
{
    mAddressMap.clear();
    mOpcodeMap.clear();
    mVariableMap.clear();
    mStringVariableMap.clear();
}

void tcTimingGenerator::SetJumpLabel(std::uint32_t aPosition, const std::string& aName)
{
    // An unknown name is reported and no jump address is set.
    const auto found = mAddressMap.find(aName);
    if (found == mAddressMap.end())
    {
        std::fprintf(stderr, "Requested JumpLabel %s was not found in timing file\n", aName.c_str());
        return;
    }
    SetJumpAddress(aPosition, found->second);
}

std::uint32_t tcTimingGenerator::GetOpcodeWord(const std::string& aName) const
{
    return lookUp(mOpcodeMap, aName, "Unable to find OpCode Label ");
}

std::uint32_t tcTimingGenerator::GetJumpAddress(const std::string& aName) const
{
    return lookUp(mAddressMap, aName, "Unable to find JumpLabel ");
}

template <typename T>
T tcTimingGenerator::GetVariableValue(const std::string& aName) const
{
    // The 32 stored bits are copied unchanged into T, so the float instantiation reads the pattern
    // as its single-precision value.
    static_assert(sizeof(T) == sizeof(std::uint32_t), "a variable holds 32 bits");
    const std::uint32_t bits = lookUp(mVariableMap, aName, "Unable to find Variable ");
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Only these two instantiations are compiled here.
template std::int32_t tcTimingGenerator::GetVariableValue<std::int32_t>(const std::string&) const;
template float tcTimingGenerator::GetVariableValue<float>(const std::string&) const;

std::string tcTimingGenerator::GetStringValue(const std::string& aName) const
{
    return lookUp(mStringVariableMap, aName, "Unable to find Variable ");
}
