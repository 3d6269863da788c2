// Output descriptions: the field list that lays out a compiled timing file, read from a file or built in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum teFieldType : std::int32_t
{
    eeFieldOpcode = 0,
    eeFieldAddress = 1,
    eeFieldVariable = 2,
    eeFieldName = 3,
    eeFieldMessageVersion = 4,
    eeFieldTimingVersion = 5,
    eeFieldDataBlock = 6,
    eeFieldPad = 7,
    eeFieldProgram = 8,
    eeFieldChecksum = 9,
    eeFieldProgramLength = 10,
    eeFieldTerminate = 11,
    eeFieldStringVar = 12,
};

struct tsDataField
{
    teFieldType type;
    char* name;            // 256-byte buffer, or nullptr
    std::uint8_t* data;    // datablock bytes, or nullptr
    std::uint32_t length;  // bytes for name, datablock, pad and stringvar fields
};

// A description read from a file: owns its fields and their name buffers, always ends with a terminate field.
class tcDataFieldList
{
public:
    const tsDataField* fields() const { return mFields.data(); }
    void append(teFieldType aType, const char* aName, std::uint32_t aLength);
    void terminate();

private:
    std::vector<tsDataField> mFields;
    std::vector<std::unique_ptr<char[]>> mNames;
};

// The most bytes a description may lay out: far above any layout a timing core could use (see the timing
// language's reference), yet it keeps a typing error from making the tool allocate gigabytes or wrap offsets.
constexpr std::uint32_t kMaxRecordBytes = 64 * 1024 * 1024;

// The most bytes a description file may hold. Every symbol of every table with a name of 255 characters, one
// field a line, takes about 1.1 MB.
constexpr std::size_t kMaxDescriptionBytes = 4 * 1024 * 1024;

// Reads a description file; nullptr (with a message on standard error) when it cannot be opened or read, is not a
// regular file, holds more than kMaxDescriptionBytes or lays out more than kMaxRecordBytes.
std::unique_ptr<tcDataFieldList> BuildDataFieldsFromDescFile(const char* aPath);

// The built-in description in force without -d.
const tsDataField* DefaultDataFields();

// Bytes that a field takes in a compiled file.
std::uint32_t FieldSize(const tsDataField& aField);

// Bytes of the whole record up to the terminate field, summed without wrapping.
std::uint64_t RecordSize(const tsDataField* apDataFields);

// Walks a description over a compiled image; see the compiled-file reference for the answers. -1 when the walk
// passes kMaxRecordBytes, before anything is read.
int GetFieldValue(const char* aFieldName, const char* aKey, const std::uint8_t* aImage,
                  const tsDataField* apDataFields);
