// tcTimingCompiler: the timing source assembler and its model of one compilation, in containers whose capacities
// are refusals.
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
    std::uint32_t vector = 0;
    std::string label;  // at most 255 characters, as every stored text
    teOpcode opcode = NO_OPCODE;
    std::string target;
    std::int32_t argument = 0;
    std::int32_t resolvedTarget = 0;
    std::uint32_t word = 0;
    std::uint8_t keep = 0;
};

struct tsDefine
{
    std::string name;
    std::string value;
};

// A label exported by the opcode or address section: its name and the program index it names. Index 0 marks a
// free slot, so the label of entry 0 does not stay.
struct tsExport
{
    std::string name;
    std::int32_t value = 0;
    bool isFree() const { return value == 0; }
};

// A #var: its name and 32 bits, an integer or the bit pattern of a float.
struct tsVariable
{
    std::string name;
    std::uint32_t bits = 0;
    bool isFree() const { return name.empty(); }
};

struct tsStringVariable
{
    std::string name;
    std::string value;
    bool isFree() const { return name.empty(); }
};

// One symbol table of at most timing::kTableSlots slots, filled in order. A slot whose content reads as free is
// taken again by the next symbol and, until then, ends the table for every walk and lookup; only the last slot
// can be such a one.
template <typename T>
class tcSymbolTable
{
public:
    bool full() const
    {
        return mSlots.size() == static_cast<std::size_t>(timing::kTableSlots) && !mSlots.back().isFree();
    }
    // The slot the next symbol fills; the table must not be full.
    T& take()
    {
        if (mSlots.empty() || !mSlots.back().isFree())
        {
            mSlots.emplace_back();
        }
        return mSlots.back();
    }
    // The first slot, up to the end of the table, whose name equals aName; -1 when none does.
    int find(const char* aName) const
    {
        for (std::size_t slot = 0; slot < mSlots.size() && !mSlots[slot].isFree(); ++slot)
        {
            if (mSlots[slot].name == aName)
            {
                return static_cast<int>(slot);
            }
        }
        return -1;
    }
    // A slot beyond those filled reads as an empty, free one.
    const T& operator[](int aSlot) const
    {
        static const T kFree{};
        return aSlot >= 0 && static_cast<std::size_t>(aSlot) < mSlots.size() ? mSlots[static_cast<std::size_t>(aSlot)]
                                                                             : kFree;
    }
    void clear() { mSlots.clear(); }

private:
    std::vector<T> mSlots;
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
    int errorCount() const { return mModel.errorCount; }
    float clockPeriod() const { return mModel.clockPeriod; }
    std::uint16_t timingVersion() const { return mModel.timingVersion; }
    std::uint16_t messageVersion() const { return mMessageVersion; }
    const char* name() const { return mModel.name.c_str(); }
    const char* base() const { return mModel.base.c_str(); }
    const char* baseDirectory() const { return mModel.baseDirectory.c_str(); }
    const char* nameSpace() const { return mModel.nameSpace.c_str(); }
    std::int32_t programLength() const { return mModel.programLength; }
    const tsProgramEntry& entry(int aIndex) const { return mModel.program[static_cast<std::size_t>(aIndex)]; }
    std::int32_t defineCount() const { return static_cast<std::int32_t>(mModel.defines.size()); }
    // A slot at or beyond defineCount() reads as an empty define.
    const tsDefine& define(int aIndex) const;
    teSectionMode sectionMode() const { return mModel.sectionMode; }
    // A slot beyond a table's end reads as free: value 0 and empty texts.
    std::int32_t addressValue(int aSlot) const { return mModel.addresses[aSlot].value; }
    const char* addressName(int aSlot) const { return mModel.addresses[aSlot].name.c_str(); }
    std::int32_t opcodeValue(int aSlot) const { return mModel.opcodes[aSlot].value; }
    const char* opcodeName(int aSlot) const { return mModel.opcodes[aSlot].name.c_str(); }
    std::uint32_t variableValue(int aSlot) const { return mModel.variables[aSlot].bits; }
    const char* variableName(int aSlot) const { return mModel.variables[aSlot].name.c_str(); }
    const char* stringVariableValue(int aSlot) const { return mModel.stringVariables[aSlot].value.c_str(); }
    const char* stringVariableName(int aSlot) const { return mModel.stringVariables[aSlot].name.c_str(); }

private:
    // Everything a compilation produces; a reset puts each field back to the value it is given here.
    struct tsModel
    {
        std::int32_t errorCount = 0;
        float clockPeriod = 1.0f;
        std::uint16_t timingVersion = 0;
        std::string name = "noname";
        std::string base = "nobase";
        std::string baseDirectory = ".";
        std::string nameSpace;
        teSectionMode sectionMode = eeProgramLines;
        std::int32_t programLength = 0;
        // All entries, accepted or not: the compiled file carries every word, and a refused line leaves its
        // vector, label and opcode in the entry the next line fills.
        std::vector<tsProgramEntry> program = std::vector<tsProgramEntry>(timing::kProgramCapacity);
        std::vector<tsDefine> defines = {{"PROGRAMSIZE", "1024"}};  // at most timing::kTableSlots; the capacity as text
        tcSymbolTable<tsExport> addresses;
        tcSymbolTable<tsExport> opcodes;
        tcSymbolTable<tsVariable> variables;
        tcSymbolTable<tsStringVariable> stringVariables;
        std::int32_t lineNumber = 0;
    };
    // The line table comes from calloc: zero pages that the kernel hands out as they are first touched, so a short
    // run of the tool never pays for clearing the megabyte it does not use.
    struct tsFreeDeleter
    {
        void operator()(void* aMemory) const { std::free(aMemory); }
    };

    // Reports an error through the message function and counts it.
    template <typename... Args>
    void error(const char* aFormat, Args... aArgs)
    {
        mMessage(aFormat, aArgs...);
        ++mModel.errorCount;
    }
    void handleDefine(const char* aLine);
    void substituteDefines(char* aLine);
    void addVariable(const char* aName, const char* aValue);
    void addStringVariable(const char* aName, const char* aValue);
    void handleSectionLine(const char* aLine, tcSymbolTable<tsExport>& arTable);
    int readFirstPass(FILE* aFile, int& aReportedErrors);
    void storeLine(int aIndex, std::size_t& arUsed, const char* aText);
    void assembleSecondPass(int aStoredLines, int& aReportedErrors);
    void reportLineContext(int& aReportedErrors, int aLineNumber, const char* aText);
    const char* takeLabel(tsProgramEntry& aEntry, const char* aLabelStart, char* aColon);
    void reportMissingSymbols(const tsDataField* apDataFields, int& aResult);
    tsProgramEntry& currentEntry() { return mModel.program[static_cast<std::size_t>(mModel.programLength)]; }
    // The outputs of a compilation: false (reported and counted) when the file could not be created or written.
    bool openedOutput(const tcOutputFile& aFile, const std::string& aFileName);
    bool committedOutput(tcOutputFile& aFile, const std::string& aFileName);

    void buildLabelIndex();

    tfMessageFunction mMessage;
    std::uint16_t mMessageVersion = 0;  // set once at construction; a reset leaves it
    tsModel mModel;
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
