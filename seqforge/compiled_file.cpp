// Compiled timing files: the model written as the record a description lays out, and read back from one.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "seqforge/input_file.h"
#include "seqforge/little_endian.h"
#include "seqforge/output_file.h"
#include "seqforge/text_utils.h"
#include "seqforge/timing_compiler.h"

namespace
{

// Where a record goes, a file or a buffer; keeps the sum of the bytes written for the checksum field.
class tcRecordSink
{
public:
    virtual ~tcRecordSink() = default;
    // Whether a field of aSize bytes still fits behind the bytes written so far.
    virtual bool fits(std::uint32_t aSize) const = 0;
    // The characters of a string variable that a field of aLength bytes carries.
    virtual std::uint32_t stringVariableChars(std::uint32_t aLength) const = 0;

    // Every byte written through here, including write16, write32 and writeText, is added to the
    // 32-bit sum, which wraps on overflow. writeZeros goes straight to emit because zeros add
    // nothing.
    void write(const std::uint8_t* aBytes, std::uint32_t aCount)
    {
        for (std::uint32_t i = 0; i < aCount; ++i)
        {
            mSum += aBytes[i];
        }
        emit(aBytes, aCount);
    }
    void writeZeros(std::uint32_t aCount)
    {
        static const std::uint8_t kZeros[256] = {};
        while (aCount > 0)
        {
            // Zeros are emitted from a 256-byte table in chunks. Example: 600 zeros go out as 256,
            // 256 and 88.
            const std::uint32_t chunk = std::min<std::uint32_t>(aCount, sizeof kZeros);
            emit(kZeros, chunk);
            aCount -= chunk;
        }
    }
    void write16(std::uint16_t aValue)
    {
        std::uint8_t bytes[2];
        WriteLittleEndian16(bytes, aValue);
        write(bytes, sizeof bytes);
    }
    void write32(std::uint32_t aValue)
    {
        std::uint8_t bytes[4];
        WriteLittleEndian32(bytes, aValue);
        write(bytes, sizeof bytes);
    }
    // At most aChars characters of the text, then zero bytes up to aLength.
    void writeText(const char* aText, std::uint32_t aChars, std::uint32_t aLength)
    {
        // Stops at the text's first zero byte and never takes more than aChars or aLength
        // characters. Example: "ab" in an 8-byte field gives two characters and six zeros.
        const std::uint32_t count = static_cast<std::uint32_t>(strnlen(aText, std::min(aChars, aLength)));
        write(reinterpret_cast<const std::uint8_t*>(aText), count);
        writeZeros(aLength - count);
    }
    std::uint32_t sum() const { return mSum; }

private:
    virtual void emit(const std::uint8_t* aBytes, std::uint32_t aCount) = 0;

    std::uint32_t mSum = 0;
};

// The record as a file holds it, gathered in memory so that it is written whole.
class tcFileImageSink final : public tcRecordSink
{
public:
    // A file image grows without limit, so only the record size check in WriteRecord bounds it. A
    // string variable here may fill its whole field with no terminator.
    bool fits(std::uint32_t) const override { return true; }
    std::uint32_t stringVariableChars(std::uint32_t aLength) const override { return aLength; }
    const std::vector<std::uint8_t>& bytes() const { return mBytes; }

private:
    void emit(const std::uint8_t* aBytes, std::uint32_t aCount) override
    {
        mBytes.insert(mBytes.end(), aBytes, aBytes + aCount);
    }

    std::vector<std::uint8_t> mBytes;
};

class tcMemorySink final : public tcRecordSink
{
public:
    tcMemorySink(std::uint8_t* aBuffer, std::uint32_t aCapacity)
        : mBuffer(aBuffer),
          mCapacity(aCapacity)
    {
    }
    // The sum is taken in 64 bits so that mWritten plus a large field size cannot wrap. Example:
    // capacity 100, 96 written, a 8-byte field is refused.
    bool fits(std::uint32_t aSize) const override { return std::uint64_t{mWritten} + aSize <= mCapacity; }
    // In memory the text stays terminated inside its field.
    std::uint32_t stringVariableChars(std::uint32_t aLength) const override { return aLength > 0 ? aLength - 1 : 0; }

private:
    void emit(const std::uint8_t* aBytes, std::uint32_t aCount) override
    {
        if (aCount == 0)
        {
            return;  // an empty record may come with no buffer at all
        }
        // WriteRecord checks fits for the whole field before writing any of it, so this copy stays
        // inside the buffer.
        std::memcpy(mBuffer + mWritten, aBytes, aCount);
        mWritten += aCount;
    }

    std::uint8_t* mBuffer;
    std::uint32_t mCapacity;
    std::uint32_t mWritten = 0;
};

const char* NameOf(const tsDataField& aField) { return aField.name != nullptr ? aField.name : ""; }

// The 32 bits that an opcode, address or variable field carries; false when the model lacks the name.
bool SymbolValue(const tcTimingCompiler& aCompiler, const tsDataField& aField, std::uint32_t& aValue)
{
    const char* name = NameOf(aField);
    int slot = -1;
    switch (aField.type)
    {
    case eeFieldOpcode:
        slot = aCompiler.FindOpcode(name);
        if (slot >= 0)
        {
            // An opcode's slot value is a program index, and the field carries the microcode word
            // at that index, not the index itself.
            aValue = aCompiler.entry(aCompiler.opcodeValue(slot)).word;
        }
        break;
    case eeFieldAddress:
        slot = aCompiler.FindAddress(name);
        if (slot >= 0)
        {
            aValue = static_cast<std::uint32_t>(aCompiler.addressValue(slot));
        }
        break;
    default:
        slot = aCompiler.FindVariable(name);
        if (slot >= 0)
        {
            aValue = aCompiler.variableValue(slot);
        }
        break;
    }
    return slot >= 0;
}

// Uses the same wording as the assembler's missing-symbol report, so compiling and writing show
// these the same way.
const char* MissingSymbolFormat(teFieldType aType)
{
    switch (aType)
    {
    case eeFieldOpcode:
        return "Missing OpCode <%s>\n";
    case eeFieldAddress:
        return "Missing Address <%s>\n";
    default:
        return "Missing Variable <%s>\n";
    }
}

// Writes the record up to the terminate field; 0, or -1 when the sink runs out of room.
int WriteRecord(const tcTimingCompiler& aCompiler, tfMessageFunction aMessage, tcRecordSink& aSink,
                const tsDataField* apDataFields)
{
    // RecordSize is checked against kMaxRecordBytes before anything is written. For the file sink
    // this is the only bound.
    const std::uint64_t recordSize = RecordSize(apDataFields);
    if (recordSize > kMaxRecordBytes)
    {
        aMessage("Output description lays out %llu bytes, more than the %lu a compiled timing file may hold\n",
                 static_cast<unsigned long long>(recordSize), static_cast<unsigned long>(kMaxRecordBytes));
        return -1;
    }
    // The loop ends only at a terminate field, so every description needs one.
    for (const tsDataField* field = apDataFields;; ++field)
    {
        if (!aSink.fits(FieldSize(*field)))
        {
            aMessage("Not Enough Memory for Timing File\n");
            return -1;
        }
        switch (field->type)
        {
        case eeFieldOpcode:
        case eeFieldAddress:
        case eeFieldVariable:
        {
            // A missing symbol still takes its full width, as zeros, so that the layout stays intact.
            std::uint32_t value = 0;
            if (!SymbolValue(aCompiler, *field, value))
            {
                aMessage(MissingSymbolFormat(field->type), NameOf(*field));
            }
            aSink.write32(value);
            break;
        }
        case eeFieldName:
            // The name may fill its whole field, leaving no terminating zero.
            aSink.writeText(aCompiler.name(), field->length, field->length);
            break;
        case eeFieldMessageVersion:
            aSink.write16(aCompiler.messageVersion());
            break;
        case eeFieldTimingVersion:
            aSink.write16(aCompiler.timingVersion());
            break;
        case eeFieldDataBlock:
            if (field->data != nullptr)
            {
                aSink.write(field->data, field->length);
            }
            else
            {
                aSink.writeZeros(field->length);
            }
            break;
        case eeFieldPad:
            aSink.writeZeros(field->length);
            break;
        case eeFieldProgram:
            // All kProgramCapacity words are written regardless of programLength, so the layout
            // size does not depend on the program.
            for (int i = 0; i < timing::kProgramCapacity; ++i)
            {
                aSink.write32(aCompiler.entry(i).word);
            }
            break;
        case eeFieldChecksum:
            // The checksum covers only the bytes written before this field, so its place in the
            // layout decides what it protects.
            aSink.write32(aSink.sum());
            break;
        case eeFieldProgramLength:
            aSink.write32(static_cast<std::uint32_t>(aCompiler.programLength()));
            break;
        case eeFieldStringVar:
        {
            const int slot = aCompiler.FindStringVariable(NameOf(*field));
            if (slot < 0)
            {
                aMessage("Missing String Variable <%s>\n", NameOf(*field));
            }
            const char* value = slot >= 0 ? aCompiler.stringVariableValue(slot) : "";
            // A file gets the full field of characters; a memory buffer keeps the last byte as a
            // terminator.
            aSink.writeText(value, aSink.stringVariableChars(field->length), field->length);
            break;
        }
        case eeFieldTerminate:
            return 0;
        }
    }
}

// Text of at most aLength bytes, up to its first zero byte and cut to what a model text holds. A field of no bytes
// may sit at the end of an empty image, whose buffer is then no address at all: it is not touched.
void CopyText(std::string& arDestination, const char* aSource, size_t aLength)
{
    // Example: a 10-byte field holding "abc" and zeros yields "abc". A field whose bytes are all
    // non-zero is cut at its length or at kMaxTextLength, whichever is smaller.
    const size_t count = aLength > 0 ? strnlen(aSource, std::min(aLength, text::kMaxTextLength)) : 0;
    arDestination.assign(aSource, count);
}

}  // namespace

bool tcTimingCompiler::openedOutput(const tcOutputFile& aFile, const std::string& aFileName)
{
    // A non-empty refusal text separates an open that was refused, with its reason, from a plain
    // failure.
    if (aFile.stream() == nullptr && !aFile.refusal().empty())
    {
        error("Unable to open file <%s>: %s\n", aFileName.c_str(), aFile.refusal().c_str());
        return false;
    }
    if (aFile.stream() == nullptr)
    {
        error("Unable to open file <%s>\n", aFileName.c_str());
        return false;
    }
    return true;
}

bool tcTimingCompiler::committedOutput(tcOutputFile& aFile, const std::string& aFileName)
{
    // commit returns an errno value. A non-zero value is reported with strerror and counted as an
    // error.
    const int failure = aFile.commit();
    if (failure != 0)
    {
        error("Unable to write file <%s>: %s\n", aFileName.c_str(), std::strerror(failure));
        return false;
    }
    return true;
}

int tcTimingCompiler::GenerateOutputFile(const char* aPath, const tsDataField* apDataFields)
{
    if (apDataFields == nullptr)
    {
        std::fputs("GenerateOutputFile apDataFields was null\n", stderr);
        return -1;
    }
    // With no path, the name comes from the model: a timing named abc gives TimingabcPgm.bin.
    const std::string fileName = aPath != nullptr ? aPath : std::string("Timing") + mModel.name + "Pgm.bin";
    tcOutputFile file(fileName.c_str());
    if (!openedOutput(file, fileName))
    {
        return -1;
    }
    mMessage("\nGenerating output file: <%s>\n", fileName.c_str());
    tcFileImageSink sink;
    // The whole record is built in memory first, so a description that fails partway writes no
    // bytes to the file.
    if (WriteRecord(*this, mMessage, sink, apDataFields) != 0)
    {
        ++mModel.errorCount;
        return -1;  // the previous file stays
    }
    if (!sink.bytes().empty())  // a record of no fields has no bytes at all
    {
        std::fwrite(sink.bytes().data(), 1, sink.bytes().size(), file.stream());
    }
    return committedOutput(file, fileName) ? 0 : -1;
}

// Fills the caller's buffer with the same record. It returns -1 when the buffer is too small, and
// the fields already copied stay in the buffer.
int tcTimingCompiler::EncodeOutputData(std::uint8_t* aBuffer, std::uint32_t aCapacity, const tsDataField* apDataFields)
{
    if (apDataFields == nullptr)
    {
        std::fputs("EncodeOutputData apDataFields was null\n", stderr);
        return -1;
    }
    tcMemorySink sink(aBuffer, aCapacity);
    return WriteRecord(*this, mMessage, sink, apDataFields);
}

int tcTimingCompiler::ReadCompiledFile(const char* aPath, const tsDataField* apDataFields)
{
    Reset();
    if (apDataFields == nullptr)
    {
        std::fputs("ReadCompiledFile apDataFields was null\n", stderr);
        return -1;
    }
    tsInputRecord record;
    if (!ReadCompiledRecord(aPath, apDataFields, record))
    {
        return -1;
    }
    // DecodeOutputData resets the model again before decoding.
    return DecodeOutputData(record.bytes.data(), apDataFields);
}

bool tcTimingCompiler::ReadCompiledRecord(const char* aPath, const tsDataField* apDataFields, tsInputRecord& arRecord)
{
    const std::uint64_t recordSize = RecordSize(apDataFields);
    tsInputProblem problem;
    if (!ReadInputRecord(aPath, recordSize, arRecord, problem))
    {
        switch (problem.status)
        {
        case teInputStatus::eeRefused:
            error("Unable to open file <%s>: %s\n", aPath, problem.reason.c_str());
            break;
        case teInputStatus::eeReadFailed:
            error("Unable to read file <%s>: %s\n", aPath, problem.reason.c_str());
            break;
        default:
            error("Unable to open file <%s>\n", aPath);
            break;
        }
        return false;
    }
    // A file shorter than its description is refused whole rather than decoded from beyond its end.
    if (arRecord.bytes.size() < recordSize)
    {
        error("Unable to read file <%s>\n", aPath);
        return false;
    }
    return true;
}

// Walks the fields in the same order WriteRecord uses, moving past each field's FieldSize bytes,
// including pads. The image must therefore hold the description's RecordSize bytes.
int tcTimingCompiler::DecodeOutputData(const std::uint8_t* aImage, const tsDataField* apDataFields)
{
    Reset();
    if (apDataFields == nullptr)
    {
        std::fputs("DecodeOutputData apDataFields was null\n", stderr);
        return -1;
    }
    // A symbol that finds its table full is dropped: the tables hold what any source can define.
    size_t offset = 0;
    for (const tsDataField* field = apDataFields;; ++field)
    {
        const std::uint8_t* bytes = aImage + offset;
        switch (field->type)
        {
        case eeFieldOpcode:
            if (!mModel.opcodes.full())
            {
                const std::uint32_t word = ReadLittleEndian32(bytes);
                std::int32_t index = timing::kProgramCapacity - 1;
                // Maps the word back to a program index by searching from the last entry down.
                // Example: matches at 5 and 9 give 9. Entry 0 is never compared, so no match also
                // gives 0. The search sees only the program decoded so far, so it finds the word
                // only when the program field comes earlier in the layout.
                while (index > 0 && mModel.program[static_cast<std::size_t>(index)].word != word)
                {
                    --index;
                }
                tsExport& exported = mModel.opcodes.take();
                CopyText(exported.name, NameOf(*field), timing::kTextSize);
                exported.value = index;
            }
            break;
        case eeFieldAddress:
            if (!mModel.addresses.full())
            {
                tsExport& exported = mModel.addresses.take();
                CopyText(exported.name, NameOf(*field), timing::kTextSize);
                exported.value = static_cast<std::int32_t>(ReadLittleEndian32(bytes));
            }
            break;
        case eeFieldVariable:
            if (!mModel.variables.full())
            {
                tsVariable& variable = mModel.variables.take();
                CopyText(variable.name, NameOf(*field), timing::kTextSize);
                variable.bits = ReadLittleEndian32(bytes);
            }
            break;
        case eeFieldStringVar:
            if (!mModel.stringVariables.full())
            {
                tsStringVariable& variable = mModel.stringVariables.take();
                CopyText(variable.name, NameOf(*field), timing::kTextSize);
                CopyText(variable.value, reinterpret_cast<const char*>(bytes), field->length);
            }
            break;
        case eeFieldName:
            CopyText(mModel.name, reinterpret_cast<const char*>(bytes), field->length);
            break;
        case eeFieldMessageVersion:
            mMessageVersion = ReadLittleEndian16(bytes);
            break;
        case eeFieldTimingVersion:
            mModel.timingVersion = ReadLittleEndian16(bytes);
            break;
        case eeFieldDataBlock:
            if (field->data != nullptr)
            {
                // The data block goes back into the description's own buffer, the reverse of what
                // writing does.
                std::memcpy(field->data, bytes, field->length);
            }
            break;
        case eeFieldProgram:
            for (int i = 0; i < timing::kProgramCapacity; ++i)
            {
                tsProgramEntry& entry = mModel.program[static_cast<std::size_t>(i)];
                entry.word = ReadLittleEndian32(bytes + 4 * i);
                // Each entry is rebuilt from its word with the microcode field extractors. The
                // resolved target is taken as the stored argument.
                entry.opcode = static_cast<teOpcode>(microcode::opcodeOf(entry.word));
                entry.keep = microcode::keepOf(entry.word);
                entry.vector = microcode::payloadOf(entry.word);
                entry.argument = static_cast<std::int32_t>(microcode::operandOf(entry.word));
                entry.resolvedTarget = entry.argument;
            }
            break;
        case eeFieldProgramLength:
        {
            // Kept within the program so that the listing never walks past the last entry.
            const std::int32_t length = static_cast<std::int32_t>(ReadLittleEndian32(bytes));
            // Example: a stored length of -5 becomes 0, and 5000 becomes kProgramCapacity.
            mModel.programLength = std::clamp(length, 0, timing::kProgramCapacity);
            break;
        }
        case eeFieldPad:
        // The stored checksum is skipped here, not compared with the bytes before it.
        case eeFieldChecksum:
            break;
        case eeFieldTerminate:
            return 0;
        }
        offset += FieldSize(*field);
    }
}
