// tcTimingGenerator: driver of the FPGA timing-generator core: microcode RAM, jump table, loader and decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "seqforge/data_fields.h"
#include "seqforge/timing_core_window.h"

struct tsInputRecord;

class tcTimingGenerator
{
public:
    // How a driver built on an address opens its core: /dev/mem, unless a test puts an emulated core here.
    static std::function<std::unique_ptr<tcTimingCoreWindow>(std::uint32_t aAddress)> sOpenCoreWindow;

    // The largest RAM that DumpMicroCode reads; register 7 of something that is not this core may read anything.
    static constexpr std::uint32_t kMaxDumpWords = 65536;
    // Differing words that a verification prints one by one before it only counts them.
    static constexpr std::uint32_t kMaxReportedDifferences = 16;

    explicit tcTimingGenerator(std::uint32_t aAddress);
    explicit tcTimingGenerator(std::unique_ptr<tcTimingCoreWindow> apWindow);
    ~tcTimingGenerator();
    tcTimingGenerator(const tcTimingGenerator&) = delete;
    tcTimingGenerator& operator=(const tcTimingGenerator&) = delete;

    // False when the core could not be mapped; every operation then leaves the registers alone and fails.
    bool IsUsable() const { return mWindow->usable(); }
    std::uint32_t GetRamSize() const { return mRamSize; }

    int ReadMicroCode(std::uint32_t aStart, std::uint32_t aCount, std::uint32_t* apBuffer);
    int WriteMicroCode(std::uint32_t aStart, std::uint32_t aCount, const std::uint32_t* apWords, bool aClear,
                       bool aAlternate);
    void ClearAndTrap(std::uint16_t aPayload, bool aAlternate);
    void SetJumpAddress(std::uint32_t aPosition, std::uint32_t aAddress);
    void SetJumpLabel(std::uint32_t aPosition, const std::string& aName);

    // The result of DecodeMicroCode over the whole RAM (1 all valid, 0 not), or -1 when the RAM was not read.
    int DumpMicroCode(bool aPrint);
    int LoadCompiledTimingFile(const char* apPath, bool aPrint, const tsDataField* apDataFields);
    // Reads the program words back from the RAM and compares them with the file's: 0 when all match; 1 when some
    // differ, each printed (up to kMaxReportedDifferences) with a count at the end; -1 when either was not read.
    int VerifyCompiledTimingFile(const char* apPath, const tsDataField* apDataFields);

    int WriteControl(std::uint32_t aValue);
    void PulseStrobe();

    std::uint32_t GetOpcodeWord(const std::string& aName) const;
    std::uint32_t GetJumpAddress(const std::string& aName) const;
    // T is std::int32_t for an integer variable or float for the bit pattern of a real one.
    template <typename T>
    T GetVariableValue(const std::string& aName) const;
    std::string GetStringValue(const std::string& aName) const;

private:
    // The record of a compiled file, read whole; false, with a message that begins with apCaller, when the file
    // cannot be read or is shorter than the description lays out.
    static bool ReadImage(const char* apCaller, const char* apPath, const tsDataField* apDataFields,
                          tsInputRecord& arRecord);
    // The program words of a record; false, with a message, when it holds more than its field or the RAM.
    bool ReadProgramWords(const char* apCaller, const std::vector<std::uint8_t>& aImage,
                          const tsDataField* apDataFields, std::vector<std::uint32_t>& arWords) const;
    void RegisterNames(const std::uint8_t* apImage, const tsDataField* apDataFields);
    void ClearMaps();

    std::unique_ptr<tcTimingCoreWindow> mWindow;
    std::uint32_t mRamSize = 0;
    std::uint32_t mHighestTablePosition = 1;
    std::map<std::string, std::uint32_t> mAddressMap;
    std::map<std::string, std::uint32_t> mOpcodeMap;
    std::map<std::string, std::uint32_t> mVariableMap;
    std::map<std::string, std::string> mStringVariableMap;
};
