// tcTimingCompiler: the timing source assembler and its fixed-capacity model of one compilation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "seqforge/data_fields.h"
#include "seqforge/microcode.h"
#include "seqforge/text_utils.h"

class tcOutputFile;
struct tsInputRecord;

// printf-style sink for every message of the assembler; the command line passes printf itself.
using tfMessageFunction = int (*)(const char* aFormat, ...);

namespace timing
{
constexpr int kTextSize = 256;          // every stored text: 255 characters and a terminator
constexpr int kProgramCapacity = 1024;  // program entries, also the microcode RAM image size
constexpr int kTableSlots = 1024;       // slots of each define and symbol table
constexpr int kLineSlots = 1000;        // stored source lines; the last must stay empty
constexpr int kReadBufferSize = 254;    // one read takes at most 253 characters
constexpr const char* kUndefinedString = "NOT DEFINED";
}  // namespace timing

// What the lines that are neither directives nor comments are: "#opcodes" and "#address" switch to their
// section, and nothing switches back.
enum teSectionMode : std::int32_t
{
    eeProgramLines = 1,
    eeOpcodeSection = 2,
    eeAddressSection = 3,
};

struct tsProgramEntry
{
    std::uint32_t vector;
    char label[timing::kTextSize];
    teOpcode opcode;
    char target[timing::kTextSize];
    std::int32_t argument;
    std::int32_t resolvedTarget;
    std::uint32_t word;
    std::uint8_t keep;
};

struct tsDefine
{
    char name[timing::kTextSize];
    char value[timing::kTextSize];
};

class tcTimingCompiler
{
public:
    explicit tcTimingCompiler(tfMessageFunction aMessage);
    ~tcTimingCompiler();
    tcTimingCompiler(const tcTimingCompiler&) = delete;
    tcTimingCompiler& operator=(const tcTimingCompiler&) = delete;

    void Reset();

    // Assembly (two passes over the source, then target resolution).
    int CompileTimingFile(const char* aPath, const tsDataField* apDataFields);
    int ParseLine(char* aLine);
    void ParseProgramLine(char* aLine);
    void ParseOperands(teOpcode aOpcode, const char* aOperand1, const char* aOperand2);
    void BuildMicroCode();
    int FindLabel(const char* aName);

    // Preprocessor, directives and symbol tables.
    int PreprocessLine(char* aLine);
    int ParseDirective(const char* aLine);
    int FindOpcode(const char* aName) const;
    int FindAddress(const char* aName) const;
    int FindVariable(const char* aName) const;
    int FindStringVariable(const char* aName) const;
    int GetVariable(const char* aName) const;
    float GetVariableFloat(const char* aName) const;
    const char* GetStringVariable(const char* aName) const;

    // Listing and test-vector files.
    int WriteListingFile(const char* aPath);
    void WriteTestVectorFile(const char* aPath);

    // Compiled timing files.
    // 0, or -1 when the file was not written (reported, counted, and any previous file left as it was).
    int GenerateOutputFile(const char* aPath, const tsDataField* apDataFields);
    int EncodeOutputData(std::uint8_t* aBuffer, std::uint32_t aCapacity, const tsDataField* apDataFields);
    int ReadCompiledFile(const char* aPath, const tsDataField* apDataFields);
    // The record of a compiled file as its description lays it out; false (reported and counted) when the file
    // could not be opened or read, or is shorter than the record.
    bool ReadCompiledRecord(const char* aPath, const tsDataField* apDataFields, tsInputRecord& arRecord);
    int DecodeOutputData(const std::uint8_t* aImage, const tsDataField* apDataFields);

    // Read access to the model, for the writers and for callers that inspect a compilation.
    int errorCount() const { return mModel->errorCount; }
    float clockPeriod() const { return mModel->clockPeriod; }
    std::uint16_t timingVersion() const { return mModel->timingVersion; }
    std::uint16_t messageVersion() const { return mModel->messageVersion; }
    const char* name() const { return mModel->name; }
    const char* base() const { return mModel->base; }
    const char* baseDirectory() const { return mModel->baseDirectory; }
    const char* nameSpace() const { return mModel->nameSpace; }
    std::int32_t programLength() const { return mModel->programLength; }
    const tsProgramEntry& entry(int aIndex) const { return mModel->program[aIndex]; }
    std::int32_t defineCount() const { return mModel->defineCount; }
    const tsDefine& define(int aIndex) const { return mModel->defines[aIndex]; }
    teSectionMode sectionMode() const { return mModel->sectionMode; }
    std::int32_t addressValue(int aSlot) const { return mModel->addressValues[aSlot]; }
    const char* addressName(int aSlot) const { return mModel->addressNames[aSlot]; }
    std::int32_t opcodeValue(int aSlot) const { return mModel->opcodeValues[aSlot]; }
    const char* opcodeName(int aSlot) const { return mModel->opcodeNames[aSlot]; }
    std::uint32_t variableValue(int aSlot) const { return mModel->variableValues[aSlot]; }
    const char* variableName(int aSlot) const { return mModel->variableNames[aSlot]; }
    const char* stringVariableValue(int aSlot) const { return mModel->stringVariableValues[aSlot]; }
    const char* stringVariableName(int aSlot) const { return mModel->stringVariableNames[aSlot]; }

private:
    struct tsModel
    {
        std::int32_t errorCount;
        std::uint16_t messageVersion;
        float clockPeriod;
        std::uint16_t timingVersion;
        char name[timing::kTextSize];
        char base[timing::kTextSize];
        char baseDirectory[timing::kTextSize];
        char nameSpace[timing::kTextSize];
        teSectionMode sectionMode;
        std::int32_t programLength;
        tsProgramEntry program[timing::kProgramCapacity];
        std::int32_t defineCount;
        tsDefine defines[timing::kTableSlots];
        std::int32_t addressValues[timing::kTableSlots];
        char addressNames[timing::kTableSlots][timing::kTextSize];
        std::int32_t opcodeValues[timing::kTableSlots];
        char opcodeNames[timing::kTableSlots][timing::kTextSize];
        std::uint32_t variableValues[timing::kTableSlots];
        char variableNames[timing::kTableSlots][timing::kTextSize];
        char stringVariableValues[timing::kTableSlots][timing::kTextSize];
        char stringVariableNames[timing::kTableSlots][timing::kTextSize];
        tfMessageFunction message;
        std::int32_t lineNumber;
    };
    // The model and the line table come from calloc: zero pages that the kernel hands out as they are first
    // touched, so a short run of the tool never pays for clearing megabytes it does not use.
    struct tsFreeDeleter
    {
        void operator()(void* aMemory) const { std::free(aMemory); }
    };

    // Reports an error through the message function and counts it.
    template <typename... Args>
    void error(const char* aFormat, Args... aArgs)
    {
        mModel->message(aFormat, aArgs...);
        ++mModel->errorCount;
    }
    void handleDefine(const char* aLine);
    void substituteDefines(char* aLine);
    void addVariable(const char* aName, const char* aValue);
    void addStringVariable(const char* aName, const char* aValue);
    void handleSectionLine(const char* aLine, std::int32_t* aValues, char (*aNames)[timing::kTextSize]);
    int readFirstPass(FILE* aFile, int& aReportedErrors);
    void storeLine(int aIndex, std::size_t& arUsed, const char* aText);
    void assembleSecondPass(int aStoredLines, int& aReportedErrors);
    void reportLineContext(int& aReportedErrors, int aLineNumber, const char* aText);
    const char* takeLabel(tsProgramEntry& aEntry, const char* aLabelStart, char* aColon);
    void reportMissingSymbols(const tsDataField* apDataFields, int& aResult);
    tsProgramEntry& currentEntry() { return mModel->program[mModel->programLength]; }
    // The outputs of a compilation: false (reported and counted) when the file could not be created or written.
    bool openedOutput(const tcOutputFile& aFile, const std::string& aFileName);
    bool committedOutput(tcOutputFile& aFile, const std::string& aFileName);

    void applyResetValues();
    void buildLabelIndex();

    std::unique_ptr<tsModel, tsFreeDeleter> mModel;
    // The stored source lines, reused by every compilation: packed one after another with their terminators in a
    // block that holds the most any source can store, so that only the pages the lines fill are ever touched.
    static constexpr std::size_t kLineBytes = std::size_t{timing::kLineSlots} * timing::kTextSize;
    std::unique_ptr<char[], tsFreeDeleter> mLineText;
    std::array<std::uint32_t, timing::kLineSlots> mLineStarts{};  // each stored line's offset in mLineText

    // The first entry that carries each label, in an open-addressing table of twice as many slots as entries
    // (each slot: entry index + 1, or 0 when free); rebuilt on the first lookup after a label changed.
    static constexpr std::size_t kLabelSlots = 2 * timing::kProgramCapacity;
    std::array<std::int16_t, kLabelSlots> mLabelSlots{};
    bool mLabelIndexCurrent = false;

    // What the substitution needs to know of each define without reading its name: its first and last bytes and
    // its length, kept in table order; and the first bytes of all names.
    struct tsDefineKey
    {
        char first;
        char last;
        std::size_t length;
    };
    void syncDefineKeys();
    std::vector<tsDefineKey> mDefineKeys;
    text::tcByteSet mDefineFirstBytes;
};
