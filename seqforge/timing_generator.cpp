// tcTimingGenerator: register traffic of the timing-generator core, the compiled-file loader and the RAM dump.
#include "seqforge/timing_generator.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "seqforge/devmem_timing_core_window.h"
#include "seqforge/little_endian.h"
#include "seqforge/microcode.h"
#include "seqforge/timing_compiler.h"

namespace
{

// The core's registers, as word indices from its address.
constexpr uint32_t kControlRegister = 2;
constexpr uint32_t kResetRegister = 3;
constexpr uint32_t kRamAddressRegister = 5;
constexpr uint32_t kRamDataRegister = 6;
constexpr uint32_t kRamSizeRegister = 7;    // read: RAM size in words
constexpr uint32_t kJumpTableRegister = 7;  // write: one jump-table entry
constexpr uint32_t kStrobeRegister = 8;

constexpr uint32_t kJumpEntryValid = 0x8000;
constexpr int kJumpPositionShift = 12;
constexpr uint32_t kJumpPositions = 4;
constexpr uint32_t kJumpAddressMask = 0x3FF;

struct tsFileCloser
{
    void operator()(std::FILE* apFile) const { std::fclose(apFile); }
};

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

std::function<std::unique_ptr<tcTimingCoreWindow>(uint32_t)> tcTimingGenerator::sOpenCoreWindow =
    [](uint32_t aAddress) -> std::unique_ptr<tcTimingCoreWindow>
{ return std::make_unique<tcDevMemTimingCoreWindow>(aAddress); };

tcTimingGenerator::tcTimingGenerator(uint32_t aAddress)
    : tcTimingGenerator(sOpenCoreWindow(aAddress))
{
}

tcTimingGenerator::tcTimingGenerator(std::unique_ptr<tcTimingCoreWindow> apWindow)
    : mWindow(std::move(apWindow))
{
    if (!IsUsable())
    {
        return;
    }
    mWindow->write(kResetRegister, 0);
    mRamSize = mWindow->read(kRamSizeRegister);
}

tcTimingGenerator::~tcTimingGenerator()
{
    if (IsUsable())
    {
        mWindow->write(kResetRegister, 0);
    }
}

int tcTimingGenerator::ReadMicroCode(uint32_t aStart, uint32_t aCount, uint32_t* apBuffer)
{
    if (!IsUsable())
    {
        return -1;
    }
    if (uint64_t{aStart} + aCount > mRamSize)
    {
        std::fprintf(stderr, "ReadMicroCode data exceeds RAM size (start = %" PRIu32 ", len = %" PRIu32 ")\n", aStart,
                     aCount);
        return -1;
    }
    mWindow->write(kRamAddressRegister, aStart);
    for (uint32_t i = 0; i < aCount; ++i)
    {
        apBuffer[i] = mWindow->read(kRamDataRegister);
    }
    return 0;
}

int tcTimingGenerator::WriteMicroCode(uint32_t aStart, uint32_t aCount, const uint32_t* apWords, bool aClear,
                                      bool aAlternate)
{
    if (!IsUsable() || uint64_t{aStart} + aCount > mRamSize)
    {
        return -1;
    }
    if (aClear && aStart != 0)
    {
        ClearAndTrap(0, aAlternate);
    }
    mWindow->write(kRamAddressRegister, aStart);
    for (uint32_t i = 0; i < aCount; ++i)
    {
        mWindow->write(kRamDataRegister, apWords[i]);
    }
    return 0;
}

void tcTimingGenerator::ClearAndTrap(uint16_t aPayload, bool aAlternate)
{
    if (!IsUsable())
    {
        return;
    }
    // Each position twice, as the core has always been cleared.
    for (uint32_t i = 0; i < 2 * kJumpPositions; ++i)
    {
        mWindow->write(kJumpTableRegister, (i % kJumpPositions) << kJumpPositionShift);
    }
    mWindow->write(kRamAddressRegister, 0);
    const uint32_t jumpToZero = microcode::composeWord(JUMP, 0, aAlternate ? microcode::kAltAddrFlag : 0, aPayload);
    for (uint32_t i = 0; i < mRamSize; ++i)
    {
        mWindow->write(kRamDataRegister, jumpToZero);
    }
}

void tcTimingGenerator::SetJumpAddress(uint32_t aPosition, uint32_t aAddress)
{
    if (aPosition > mHighestTablePosition)
    {
        std::fprintf(stderr, "Requested Table Position outside of addressable size - %" PRIu32 "\n", aPosition);
        return;
    }
    if (!IsUsable())
    {
        return;
    }
    mWindow->write(kJumpTableRegister, kJumpEntryValid + ((aPosition % kJumpPositions) << kJumpPositionShift) +
                                           (aAddress & kJumpAddressMask));
}

void tcTimingGenerator::SetJumpLabel(uint32_t aPosition, const std::string& aName)
{
    const auto found = mAddressMap.find(aName);
    if (found == mAddressMap.end())
    {
        std::fprintf(stderr, "Requested JumpLabel %s was not found in timing file\n", aName.c_str());
        return;
    }
    SetJumpAddress(aPosition, found->second);
}

int tcTimingGenerator::DumpMicroCode(bool aPrint)
{
    if (!IsUsable())
    {
        return -1;
    }
    if (mRamSize == 0)
    {
        return 1;  // nothing to read, and nothing invalid
    }
    if (mRamSize > kMaxDumpWords)
    {
        std::fprintf(stderr,
                     "DumpMicroCode RAM size %" PRIu32 " exceeds the %" PRIu32 " words a timing-generator core holds\n",
                     mRamSize, kMaxDumpWords);
        return -1;
    }
    std::vector<uint32_t> words(mRamSize);
    ReadMicroCode(0, mRamSize, words.data());
    return DecodeMicroCode(mRamSize, words.data(), aPrint);
}

bool tcTimingGenerator::ReadImage(const char* apCaller, const char* apPath, const tsDataField* apDataFields,
                                  std::vector<uint8_t>& arImage)
{
    if (apDataFields == nullptr)
    {
        std::fprintf(stderr, "%s has no output description to lay out %s\n", apCaller, apPath);
        return false;
    }
    const std::unique_ptr<std::FILE, tsFileCloser> file(std::fopen(apPath, "rb"));
    if (!file)
    {
        std::fprintf(stderr, "%s not able to open %s\n", apCaller, apPath);
        return false;
    }
    // Sized before anything is read: a hostile description must not make offsets wrap or the buffer huge.
    const uint64_t recordSize = RecordSize(apDataFields);
    if (recordSize > kMaxRecordBytes)
    {
        std::fprintf(stderr,
                     "%s output description lays out %" PRIu64 " bytes, more than the %" PRIu32
                     " a compiled timing file may hold\n",
                     apCaller, recordSize, kMaxRecordBytes);
        return false;
    }
    arImage.assign(static_cast<size_t>(recordSize), 0);
    const size_t bytesRead = std::fread(arImage.data(), 1, arImage.size(), file.get());
    if (bytesRead < arImage.size())
    {
        std::fprintf(stderr, "%sFiles size %zu did not match expected size %" PRIu64 "\n", apCaller, bytesRead,
                     recordSize);
        return false;
    }
    return true;
}

bool tcTimingGenerator::ReadProgramWords(const char* apCaller, const std::vector<uint8_t>& aImage,
                                         const tsDataField* apDataFields, std::vector<uint32_t>& arWords) const
{
    const uint8_t* image = aImage.data();
    const uint64_t recordSize = aImage.size();
    const uint32_t programLength = static_cast<uint32_t>(GetFieldValue("programlength", "", image, apDataFields));
    const uint32_t programOffset = static_cast<uint32_t>(GetFieldValue("programoffset", "", image, apDataFields));

    // The length comes from the file; words beyond the program field are not in the buffer.
    const uint32_t bytesAfterProgram =
        programOffset < recordSize ? static_cast<uint32_t>(recordSize - programOffset) : 0;
    const uint32_t programCapacity = std::min(static_cast<uint32_t>(timing::kProgramCapacity), bytesAfterProgram / 4);
    if (programLength > programCapacity)
    {
        std::fprintf(stderr, "%s program length %" PRIu32 " exceeds the %" PRIu32 " words of the program field\n",
                     apCaller, programLength, programCapacity);
        return false;
    }
    if (programLength > mRamSize)
    {
        std::fprintf(stderr, "%s program length %" PRIu32 " exceeds RAM size %" PRIu32 "\n", apCaller, programLength,
                     mRamSize);
        return false;
    }
    arWords.resize(programLength);
    for (uint32_t i = 0; i < programLength; ++i)
    {
        arWords[i] = ReadLittleEndian32(image + static_cast<size_t>(programOffset) + 4 * i);
    }
    return true;
}

int tcTimingGenerator::LoadCompiledTimingFile(const char* apPath, bool aPrint, const tsDataField* apDataFields)
{
    ClearMaps();
    constexpr const char* kCaller = "LoadCompiledTimingFile";
    std::vector<uint8_t> image;
    if (!IsUsable() || !ReadImage(kCaller, apPath, apDataFields, image))
    {
        return -1;
    }
    RegisterNames(image.data(), apDataFields);
    std::vector<uint32_t> words;
    if (!ReadProgramWords(kCaller, image, apDataFields, words))
    {
        return -1;
    }
    const uint32_t length = static_cast<uint32_t>(words.size());
    WriteMicroCode(0, length, words.data(), false, false);
    DecodeMicroCode(length, words.data(), aPrint);
    return 0;
}

int tcTimingGenerator::VerifyCompiledTimingFile(const char* apPath, const tsDataField* apDataFields)
{
    constexpr const char* kCaller = "VerifyCompiledTimingFile";
    std::vector<uint8_t> image;
    std::vector<uint32_t> words;
    if (!IsUsable() || !ReadImage(kCaller, apPath, apDataFields, image) ||
        !ReadProgramWords(kCaller, image, apDataFields, words))
    {
        return -1;
    }
    const uint32_t length = static_cast<uint32_t>(words.size());
    std::vector<uint32_t> ram(length);
    if (ReadMicroCode(0, length, ram.data()) != 0)
    {
        return -1;
    }
    uint32_t differing = 0;
    for (uint32_t address = 0; address < length; ++address)
    {
        if (ram[address] == words[address])
        {
            continue;
        }
        if (++differing <= kMaxReportedDifferences)
        {
            std::printf("Addr 0x%04" PRIX32 " : expected 0x%08" PRIX32 " : found 0x%08" PRIX32 "\n", address,
                        words[address], ram[address]);
        }
    }
    if (differing == 0)
    {
        std::printf("%" PRIu32 " words verified\n", length);
        return 0;
    }
    std::printf("%" PRIu32 " of %" PRIu32 " words differ\n", differing, length);
    return 1;
}

void tcTimingGenerator::RegisterNames(const uint8_t* apImage, const tsDataField* apDataFields)
{
    uint32_t offset = 0;
    for (const tsDataField* field = apDataFields; field->type != eeFieldTerminate; offset += FieldSize(*field), ++field)
    {
        if (field->name == nullptr || field->name[0] == '\0')
        {
            continue;
        }
        const char* kind = nullptr;
        std::map<std::string, uint32_t>* map = nullptr;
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
            const std::string value(text, strnlen(text, field->length));
            mStringVariableMap[field->name] = value;
            printAssignment("stringvar", field->name, value.c_str());
            continue;
        }
        default:
            continue;
        }
        const uint32_t value = static_cast<uint32_t>(GetFieldValue(kind, field->name, apImage, apDataFields));
        (*map)[field->name] = value;
        printAssignment(kind, field->name, std::to_string(value).c_str());
    }
}

void tcTimingGenerator::ClearMaps()
{
    mAddressMap.clear();
    mOpcodeMap.clear();
    mVariableMap.clear();
    mStringVariableMap.clear();
}

int tcTimingGenerator::WriteControl(uint32_t aValue)
{
    if (IsUsable())
    {
        mWindow->write(kControlRegister, aValue);
    }
    return 0;
}

void tcTimingGenerator::PulseStrobe()
{
    if (!IsUsable())
    {
        return;
    }
    mWindow->write(kStrobeRegister, 1);
    mWindow->wait(1);
    mWindow->write(kStrobeRegister, 0);
}

uint32_t tcTimingGenerator::GetOpcodeWord(const std::string& aName) const
{
    return lookUp(mOpcodeMap, aName, "Unable to find OpCode Label ");
}

uint32_t tcTimingGenerator::GetJumpAddress(const std::string& aName) const
{
    return lookUp(mAddressMap, aName, "Unable to find JumpLabel ");
}

template <typename T>
T tcTimingGenerator::GetVariableValue(const std::string& aName) const
{
    static_assert(sizeof(T) == sizeof(uint32_t), "a variable holds 32 bits");
    const uint32_t bits = lookUp(mVariableMap, aName, "Unable to find Variable ");
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template int32_t tcTimingGenerator::GetVariableValue<int32_t>(const std::string&) const;
template float tcTimingGenerator::GetVariableValue<float>(const std::string&) const;

std::string tcTimingGenerator::GetStringValue(const std::string& aName) const
{
    return lookUp(mStringVariableMap, aName, "Unable to find Variable ");
}
