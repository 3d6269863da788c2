// Fuzz target: a compiled timing file as seqforge load reads it, under the built-in and the example description.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seqforge/data_fields.h"
#include "seqforge/timing_compiler.h"
#include "seqforge/timing_generator.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/seqforge/emulated_timing_core.h"

namespace
{

constexpr std::uint32_t kRamWords = 1024;

// The image as the file gives it, read back through the assembler's model and its listing.
void ReadIntoModel(const std::string& aPath, const tsDataField* apFields)
{
    static tcTimingCompiler compiler(&fuzz::FormatAndDrop);
    if (compiler.ReadCompiledFile(aPath.c_str(), apFields) == 0)
    {
        compiler.WriteListingFile("/dev/null");
    }
}

// The queries the loader makes, on an image at least as long as the record.
void QueryFields(const std::uint8_t* apData, std::size_t aSize, const tsDataField* apFields)
{
    const int recordSize = GetFieldValue("compilesize", "", nullptr, apFields);
    if (recordSize < 0 || aSize < static_cast<std::size_t>(recordSize))
    {
        return;
    }
    for (const tsDataField* field = apFields; field->type != eeFieldTerminate; ++field)
    {
        for (const char* query : {"opcode", "address", "variable", "stringvar", "programlength", "programoffset"})
        {
            GetFieldValue(query, field->name, apData, apFields);
        }
    }
}

// seqforge load on an emulated core: the driver writes the program to RAM and learns the exported names.
void Load(const std::string& aPath, const tsDataField* apFields)
{
    tcEmulatedTimingCore core(kRamWords);
    tcTimingGenerator generator(core.openWindow());
    if (generator.LoadCompiledTimingFile(aPath.c_str(), false, apFields) == 0)
    {
        generator.SetJumpLabel(0, "Addr1");
        generator.DumpMicroCode(false);
    }
    if (!core.faults().empty())
    {
        std::fprintf(stderr, "loader misused the core: %s\n", core.faults().front().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    static const std::unique_ptr<tcDataFieldList> example =
        BuildDataFieldsFromDescFile(FUZZ_EXAMPLES "/sequencer.desc");
    const std::string path = fuzz::WriteScratchFile("timing.ctf", apData, aSize);
    for (const tsDataField* fields : {DefaultDataFields(), example->fields()})
    {
        ReadIntoModel(path, fields);
        QueryFields(apData, aSize, fields);
        Load(path, fields);
    }
    return 0;
}
