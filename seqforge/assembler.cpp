// tcTimingCompiler's two passes over a timing source, its program lines and the resolution of target labels.
#include "seqforge/timing_compiler.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "seqforge/input_file.h"
#include "seqforge/microcode.h"
#include "seqforge/mnemonics.h"
#include "seqforge/program_resolution.h"
#include "seqforge/text_utils.h"

using timing::kProgramCapacity;
using timing::kTextSize;

tcTimingCompiler::tcTimingCompiler(tfMessageFunction aMessage)
    : mMessage(aMessage)
{
}

tcTimingCompiler::~tcTimingCompiler() = default;

// Compiling and reading a compiled file both start from an empty model. The label index is marked
// stale along with it, because an index built for an earlier program would not match the new one.
void tcTimingCompiler::Reset()
{
    mModel = tsTimingModel{};
    mLabelIndexCurrent = false;
}

// Returns -1 when the source cannot be opened. Otherwise it returns the error count after both
// passes, plus one for each description symbol the source leaves undefined. The count is taken
// before BuildMicroCode runs.
int tcTimingCompiler::CompileTimingFile(const char* aPath, const tsDataField* apDataFields)
{
    Reset();
    tsInputProblem problem;
    const tcInputFile file = OpenRegularFile(aPath, problem);
    if (!file)
    {
        if (problem.status == teInputStatus::eeRefused)
        {
            mMessage("Unable to open file <%s>: %s\n", aPath, problem.reason.c_str());
        }
        else
        {
            mMessage("Unable to open file <%s>\n", aPath);
        }
        return -1;
    }
    mMessage("Reading input file: <%s>\n", aPath);
    int reportedErrors = 0;
    // errno is cleared so that a read failure reports its own cause. EIO is used when the stream
    // error left errno unset.
    errno = 0;
    tcStoredLines lines = readFirstPass(file.get(), reportedErrors);
    // A source that could not be read to its end is not assembled as if it ended there unnoticed.
    if (std::ferror(file.get()) != 0)
    {
        // The error is counted, but the lines read before the failure are still assembled.
        error("Unable to read file <%s>: %s\n", aPath, std::strerror(errno != 0 ? errno : EIO));
    }
    assembleSecondPass(lines, reportedErrors);
    int result = mModel.errorCount;
    BuildMicroCode();
    reportMissingSymbols(apDataFields, result);
    return result;
}

// Prints the source line once, and only when handling it raised errors. It compares the error
// count with the count already reported, then moves that count forward. Example: errors go from 2
// to 3, the line is printed, and aReportedErrors becomes 3; a later line with no new errors prints
// nothing.
void tcTimingCompiler::reportLineContext(int& aReportedErrors, int aLineNumber, const char* aText)
{
    if (mModel.errorCount == aReportedErrors)
    {
        return;
    }
    mMessage("Line %d: %s", aLineNumber, aText);
    mMessage("\n");
    aReportedErrors = mModel.errorCount;
}

// fgets reads at most 253 characters per call, so a longer source line arrives as several reads.
// Each read counts as its own line number. Every CR or LF in a read is turned into a terminator,
// not just the trailing one.
tcStoredLines tcTimingCompiler::readFirstPass(FILE* aFile, int& aReportedErrors)
{
    tcStoredLines lines;
    char buffer[timing::kReadBufferSize];
    int pendingRepeat = 1;
    while (std::fgets(buffer, sizeof buffer, aFile) != nullptr)
    {
        ++mModel.lineNumber;
        for (char* p = buffer; *p != '\0'; ++p)
        {
            if (*p == '\n' || *p == '\r')
            {
                *p = '\0';
            }
        }

        // The copy count comes from preprocessing the previous line. PreprocessLine's result on a
        // line says how often the next line is stored. Example: a result of 3 stores the following
        // line three times; results of 1 or less store it once.
        const int copies = pendingRepeat > 1 ? pendingRepeat : 1;
        bool full = lines.full();
        if (!full)
        {
            char slot[kTextSize];
            text::copyCut(slot, buffer);
            pendingRepeat = PreprocessLine(slot);
            lines.add(slot);
            for (int copy = 1; copy < copies && !full; ++copy)
            {
                full = lines.full();
                if (!full)
                {
                    lines.add(slot);
                }
            }
        }
        // The overflow error and the offending line are reported before reading stops, so the
        // message points at the first line that was dropped.
        if (full)
        {
            error("\n***** Too many lines: no more than %d lines can be assembled, the rest is dropped\n\n",
                  tcStoredLines::kCapacity);
        }
        reportLineContext(aReportedErrors, mModel.lineNumber, buffer);
        if (full)
        {
            break;
        }
    }
    return lines;
}

void tcTimingCompiler::assembleSecondPass(tcStoredLines& arLines, int& aReportedErrors)
{
    for (int i = 0; i < arLines.count(); ++i)
    {
        char* line = arLines.line(i);
        // In this pass, line numbers are storage positions. They differ from file line numbers
        // whenever lines were repeated or split by long reads.
        mModel.lineNumber = i + 1;
        ParseLine(line);
        reportLineContext(aReportedErrors, i + 1, line);
    }
}

// Walks the description up to its terminate field. Each opcode, address or variable field whose
// name the source never defined is printed and adds one to aResult, while the model's error count
// stays unchanged. A null name is looked up as the empty string.
void tcTimingCompiler::reportMissingSymbols(const tsDataField* apDataFields, int& aResult)
{
    if (apDataFields == nullptr)
    {
        return;
    }
    for (const tsDataField* field = apDataFields; field->type != eeFieldTerminate; ++field)
    {
        const char* name = field->name != nullptr ? field->name : "";
        const char* missing = nullptr;
        if (field->type == eeFieldOpcode && FindOpcode(name) < 0)
        {
            missing = "Missing OpCode <%s>\n";
        }
        else if (field->type == eeFieldAddress && FindAddress(name) < 0)
        {
            missing = "Missing Address <%s>\n";
        }
        else if (field->type == eeFieldVariable && FindVariable(name) < 0)
        {
            missing = "Missing Variable <%s>\n";
        }
        if (missing != nullptr)
        {
            mMessage(missing, name);
            ++aResult;
        }
    }
}

int tcTimingCompiler::ParseLine(char* aLine)
{
    // A leading '#' marks a directive; a leading '/' or an empty line is skipped. Any other line,
    // including one that begins with a blank, is handled by the current section. An unknown
    // section mode returns -1.
    switch (aLine[0])
    {
    case '#':
        return ParseDirective(aLine);
    case '/':
    case '\0':
    case '\n':
    case '\r':
        return 0;
    default:
        break;
    }
    switch (mModel.sectionMode)
    {
    case eeProgramLines:
        ParseProgramLine(aLine);
        return 0;
    case eeOpcodeSection:
        handleSectionLine(aLine, mModel.opcodes);
        return 0;
    case eeAddressSection:
        handleSectionLine(aLine, mModel.addresses);
        return 0;
    default:
        return -1;
    }
}

void tcTimingCompiler::ParseProgramLine(char* aLine)
{
    char work[kTextSize];
    text::copyCut(work, aLine);
    char* firstLetter = work;
    // firstLetter is where the label begins on a vector line. A line with no letter at all has
    // neither label nor mnemonic.
    while (*firstLetter != '\0' && !text::isAlpha(*firstLetter))
    {
        ++firstLetter;
    }
    if (work[0] == '\0' || *firstLetter == '\0')
    {
        error("\n***********No label or opcode after vector\n\n");
        return;
    }
    // Checked before the entry is touched. programLength grows only in ParseOperands once operands
    // are accepted, so a refused line leaves its entry to be overwritten by the next one.
    if (mModel.programLength == kProgramCapacity)
    {
        error("\n***** Program is full: no more than %d entries\n\n", kProgramCapacity);
        return;
    }
    tsProgramEntry& entry = currentEntry();

    const char* rest = nullptr;  // the text that holds the mnemonic and the operands
    if (work[0] == '0' || work[0] == '1')
    {
        std::uint32_t vector = 0;
        int bits = 0;
        // Collects the first sixteen '0' or '1' characters of the line, most significant first,
        // and skips everything else. Example: 1000000000000001 gives 0x8001. Fewer than sixteen is
        // an error, and the vector becomes 0.
        for (const char* p = work; *p != '\0' && bits < 16; ++p)
        {
            if (*p == '0' || *p == '1')
            {
                vector = (vector << 1) | static_cast<std::uint32_t>(*p - '0');
                ++bits;
            }
        }
        if (bits < 16)
        {
            error("\nNot enough bits in vector\n");
            vector = 0;
        }
        entry.vector = vector;
        entry.keep = 0;
        rest = takeLabel(entry, firstLetter, std::strchr(firstLetter, ':'));
    }
    else if (work[0] == 'x' || work[0] == 'X')
    {
        entry.keep = 1;
        const char* cursor = work;
        const char* token;
        std::size_t length;
        text::nextToken(cursor, token, length);  // the x field
        char* colon = std::strchr(work, ':');
        // An x line without a colon has no label; everything after the x field is the mnemonic and
        // its operands.
        rest = colon != nullptr ? takeLabel(entry, cursor, colon) : cursor;
    }
    else
    {
        // A line that starts with anything else is ignored without an error.
        return;
    }

    char mnemonic[kTextSize];
    char operand1[kTextSize];
    char operand2[kTextSize];
    const char* token;
    std::size_t length;
    if (!text::nextToken(rest, token, length))
    {
        error("\nNo Opcode\n");
        return;
    }
    text::copyCut(mnemonic, token, length);
    const bool hasOperand1 = text::nextToken(rest, token, length);
    if (hasOperand1)
    {
        text::copyCut(operand1, token, length);
    }
    const bool hasOperand2 = hasOperand1 && text::nextToken(rest, token, length);
    if (hasOperand2)
    {
        text::copyCut(operand2, token, length);
    }

    const tsMnemonic* row = FindMnemonic(mnemonic);
    // An unknown mnemonic is counted here. NO_OPCODE is still stored and handed on, and
    // ParseOperands then only prints a notice.
    const teOpcode opcode = row != nullptr ? row->opcode : NO_OPCODE;
    if (row == nullptr)
    {
        error("\n%s:************Invalid opcode\n\n", mnemonic);
    }
    entry.opcode = opcode;
    ParseOperands(opcode, hasOperand1 ? operand1 : nullptr, hasOperand2 ? operand2 : nullptr);
}

// Returns where the mnemonic text begins. A colon inside the x field returns a pointer to the
// terminator, so nothing follows and the caller reports No Opcode.
const char* tcTimingCompiler::takeLabel(tsProgramEntry& aEntry, const char* aLabelStart, char* aColon)
{
    if (aColon == nullptr)
    {
        return aLabelStart;
    }
    if (aColon < aLabelStart)
    {  // a colon in the x field ends the line before any label
        *aColon = '\0';
        return aColon;
    }
    // The colon ends the line: one inside the label token ends the label, one in a later token cuts the line.
    *aColon = '\0';
    const char* cursor = aLabelStart;
    const char* token = cursor;
    std::size_t length = 0;
    text::nextToken(cursor, token, length);
    text::copyCut(aEntry.label, token, length);
    mLabelIndexCurrent = false;
    // Example: in "start: NOP" the token ends at the colon, so the rest begins after it (" NOP").
    // In "start NOP: x" the rest is " NOP", because the colon cut the line.
    return cursor == aColon ? aColon + 1 : cursor;
}

void tcTimingCompiler::ParseOperands(teOpcode aOpcode, const char* aOperand1, const char* aOperand2)
{
    const tsMnemonic* row = MnemonicOf(aOpcode);
    if (row == nullptr)
    {
        // Already counted where the mnemonic was refused.
        mMessage("\n***** invalid opcode \n\n");
        return;
    }
    // The mnemonic's own parser converts the operands, and can use the clock period to do so. A
    // refusal carries its message format and one detail argument.
    const tsOperands operands = row->parse(aOperand1, aOperand2, mModel.clockPeriod);
    if (!operands.accepted)
    {
        error(operands.refusal, operands.refusalDetail);
        return;
    }
    tsProgramEntry& entry = currentEntry();
    text::copyCut(entry.target, operands.target);
    entry.argument = operands.argument;
    ++mModel.programLength;
}

void tcTimingCompiler::BuildMicroCode()
{
    // Each entry that ResolveProgram returns has its target reported as a missing label.
    for (const tsProgramEntry* entry : ResolveProgram(mModel.program, currentLabelIndex()))
    {
        reportMissingLabel(entry->target.c_str());
    }
}
