// tcTimingCompiler: the timing source assembler and its model of one compilation, in containers whose capacities
// are refusals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "seqforge/data_fields.h"
#include "seqforge/label_index.h"
#include "seqforge/stored_lines.h"
#include "seqforge/text_utils.h"
#include "seqforge/timing_model.h"

class tcOutputFile;
struct tsInputRecord;

// printf-style sink for every message of the assembler; the command line passes printf itself.
using tfMessageFunction = int (*)(const char* aFormat, ...);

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
    std::int32_t defineCount() const { return mModel.defines.count(); }
    // A slot at or beyond defineCount() reads as an empty define.
    const tsDefine& define(int aIndex) const { return mModel.defines[aIndex]; }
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
    // Reports an error through the message function and counts it.
    template <typename... Args>
    void error(const char* aFormat, Args... aArgs)
    {
        mMessage(aFormat, aArgs...);
        ++mModel.errorCount;
    }
    void handleDefine(const char* aLine);
    void addVariable(const char* aName, const char* aValue);
    void addStringVariable(const char* aName, const char* aValue);
    void handleSectionLine(const char* aLine, tcSymbolTable<tsExport>& arTable);
    // The first pass: the source read, preprocessed and stored; the second assembles what it stored.
    tcStoredLines readFirstPass(FILE* aFile, int& aReportedErrors);
    void assembleSecondPass(tcStoredLines& arLines, int& aReportedErrors);
    void reportLineContext(int& aReportedErrors, int aLineNumber, const char* aText);
    const char* takeLabel(tsProgramEntry& aEntry, const char* aLabelStart, char* aColon);
    void reportMissingSymbols(const tsDataField* apDataFields, int& aResult);
    tsProgramEntry& currentEntry() { return mModel.program[static_cast<std::size_t>(mModel.programLength)]; }
    // The outputs of a compilation: false (reported and counted) when the file could not be created or written.
    bool openedOutput(const tcOutputFile& aFile, const std::string& aFileName);
    bool committedOutput(tcOutputFile& aFile, const std::string& aFileName);
    // The index of the program's labels, rebuilt on the first lookup after a label changed.
    const tcLabelIndex& currentLabelIndex();
    void reportMissingLabel(const char* aName);

    tfMessageFunction mMessage;
    std::uint16_t mMessageVersion = 0;  // set once at construction; a reset leaves it
    tsTimingModel mModel;
    tcLabelIndex mLabelIndex;
    bool mLabelIndexCurrent = false;
};
