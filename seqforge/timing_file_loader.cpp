// tcTimingGenerator's compiled-file loader and verifier: the record read as its description lays it out, its
// program written into the core's RAM or compared with it.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "seqforge/input_file.h"
#include "seqforge/layout_warnings.h"
#include "seqforge/little_endian.h"
#include "seqforge/microcode.h"
#include "seqforge/timing_compiler.h"
#include "seqforge/timing_generator.h"

// The checks run cheapest first: the description, then its laid-out size against kMaxRecordBytes,
// then the file itself. Each failure prints to stderr with apCaller in front and returns false.
bool tcTimingGenerator::ReadImage(const char* apCaller, const char* apPath, const tsDataField* apDataFields,
                                  tsInputRecord& arRecord)
{
    if (apDataFields == nullptr)
    {
        std::fprintf(stderr, "%s has no output description to lay out %s\n", apCaller, apPath);
        return false;
    }
    // Sized before anything is read: a hostile description must not make offsets wrap or the buffer huge.
    const std::uint64_t recordSize = RecordSize(apDataFields);
    if (recordSize > kMaxRecordBytes)
    {
        std::fprintf(stderr,
                     "%s output description lays out %" PRIu64 " bytes, more than the %" PRIu32
                     " a compiled timing file may hold\n",
                     apCaller, recordSize, kMaxRecordBytes);
        return false;
    }
    tsInputProblem problem;
    // ReadInputRecord is given the expected size. Its status tells a refused open from a failed
    // read, and any other status gets the plain open message.
    if (!ReadInputRecord(apPath, recordSize, arRecord, problem))
    {
        switch (problem.status)
        {
        case teInputStatus::eeRefused:
            std::fprintf(stderr, "%s not able to open %s: %s\n", apCaller, apPath, problem.reason.c_str());
            break;
        case teInputStatus::eeReadFailed:
            std::fprintf(stderr, "%s not able to read %s: %s\n", apCaller, apPath, problem.reason.c_str());
            break;
        default:
            std::fprintf(stderr, "%s not able to open %s\n", apCaller, apPath);
            break;
        }
        return false;
    }
    // Only a record shorter than the layout fails here, so every field the description places lies
    // within the bytes read.
    if (arRecord.bytes.size() < recordSize)
    {
        std::fprintf(stderr, "%sFiles size %zu did not match expected size %" PRIu64 "\n", apCaller,
                     arRecord.bytes.size(), recordSize);
        return false;
    }
    return true;
}

bool tcTimingGenerator::ReadProgramWords(const char* apCaller, const std::vector<std::uint8_t>& aImage,
                                         const tsDataField* apDataFields, std::vector<std::uint32_t>& arWords) const
{
    const std::uint8_t* image = aImage.data();
    const std::uint64_t recordSize = aImage.size();
    // Both values come from the file's own bytes through the description, so both are checked
    // below before any word is read.
    const std::uint32_t programLength =
        static_cast<std::uint32_t>(GetFieldValue("programlength", "", image, apDataFields));
    const std::uint32_t programOffset =
        static_cast<std::uint32_t>(GetFieldValue("programoffset", "", image, apDataFields));

    // The length comes from the file; words beyond the program field are not in the buffer.
    const std::uint32_t bytesAfterProgram =
        programOffset < recordSize ? static_cast<std::uint32_t>(recordSize - programOffset) : 0;
    const std::uint32_t programCapacity =
        std::min(static_cast<std::uint32_t>(timing::kProgramCapacity), bytesAfterProgram / 4);
    if (programLength > programCapacity)
    {
        std::fprintf(stderr, "%s program length %" PRIu32 " exceeds the %" PRIu32 " words of the program field\n",
                     apCaller, programLength, programCapacity);
        return false;
    }
    // The words are loaded at, or compared from, RAM address 0, so a program longer than the RAM
    // is refused here.
    if (programLength > mRamSize)
    {
        std::fprintf(stderr, "%s program length %" PRIu32 " exceeds RAM size %" PRIu32 "\n", apCaller, programLength,
                     mRamSize);
        return false;
    }
    arWords.resize(programLength);
    for (std::uint32_t i = 0; i < programLength; ++i)
    {
        // Each word is four little-endian bytes. Because programLength is at most
        // bytesAfterProgram / 4, the last word ends within the record, and the offset is widened
        // to size_t before it is added.
        arWords[i] = ReadLittleEndian32(image + static_cast<size_t>(programOffset) + 4 * i);
    }
    return true;
}

int tcTimingGenerator::LoadCompiledTimingFile(const char* apPath, bool aPrint, const tsDataField* apDataFields)
{
    // The name maps are emptied first, so a load that fails while reading the image leaves them
    // empty.
    ClearMaps();
    constexpr const char* kCaller = "LoadCompiledTimingFile";
    tsInputRecord record;
    if (!IsUsable() || !ReadImage(kCaller, apPath, apDataFields, record))
    {
        return -1;
    }
    // Warned of before the core is written, since the words then written may be nonsense.
    WarnOfAnotherLayout(apPath, record, apDataFields);
    // Names are registered before the program length is checked, so a file that ReadProgramWords
    // refuses still leaves its names in the maps.
    RegisterNames(record.bytes.data(), apDataFields);
    std::vector<std::uint32_t> words;
    if (!ReadProgramWords(kCaller, record.bytes, apDataFields, words))
    {
        return -1;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(words.size());
    // The program is written from address 0 without clearing, so RAM words beyond the program keep
    // what they held.
    WriteMicroCode(0, length, words.data(), false, false);
    // The words are decoded from the file's copy, not read back from the RAM.
    DecodeMicroCode(length, words.data(), aPrint);
    return 0;
}

int tcTimingGenerator::VerifyCompiledTimingFile(const char* apPath, const tsDataField* apDataFields)
{
    constexpr const char* kCaller = "VerifyCompiledTimingFile";
    tsInputRecord record;
    std::vector<std::uint32_t> words;
    // Unlike loading, verification leaves the name maps as they are.
    if (!IsUsable() || !ReadImage(kCaller, apPath, apDataFields, record) ||
        !ReadProgramWords(kCaller, record.bytes, apDataFields, words))
    {
        return -1;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(words.size());
    // Comparing no words would report a match that proves nothing.
    if (length == 0)
    {
        std::fprintf(stderr, "%s nothing to verify: %s holds a program of 0 words\n", kCaller, apPath);
        return -1;
    }
    std::vector<std::uint32_t> ram(length);
    // Only the program's span, starting at address 0, is read back, so RAM beyond it is never
    // compared.
    if (ReadMicroCode(0, length, ram.data()) != 0)
    {
        return -1;
    }
    std::uint32_t differing = 0;
    for (std::uint32_t address = 0; address < length; ++address)
    {
        if (ram[address] == words[address])
        {
            continue;
        }
        // Every difference is counted, but only the first kMaxReportedDifferences are printed. For
        // example, 20 differing words print 16 lines and then "20 of N words differ".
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
