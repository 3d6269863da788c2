// Fuzz target: a description file, then the record it lays out, written from the example program and read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seqforge/data_fields.h"
#include "seqforge/timing_compiler.h"
#include "tests/fuzz/fuzz_support.h"

namespace
{

// Records larger than this are only measured: a description may claim gigabytes of padding.
constexpr std::uint64_t kLargestRecord = 1 << 20;
constexpr int kQueriedKeys = 32;

tcTimingCompiler& ExampleProgram()
{
    static tcTimingCompiler* compiler = []
    {
        auto* example = new tcTimingCompiler(&fuzz::FormatAndDrop);
        example->CompileTimingFile(FUZZ_EXAMPLES "/sequencer.tim", nullptr);
        return example;
    }();
    return *compiler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    const std::string path = fuzz::WriteScratchFile("layout.desc", apData, aSize);
    const std::unique_ptr<tcDataFieldList> list = BuildDataFieldsFromDescFile(path.c_str());
    if (!list)
    {
        return 0;
    }
    const tsDataField* fields = list->fields();
    std::uint64_t recordSize = 0;
    for (const tsDataField* field = fields; field->type != eeFieldTerminate; ++field)
    {
        recordSize += FieldSize(*field);
    }
    GetFieldValue("compilesize", "", nullptr, fields);
    if (recordSize > kLargestRecord)
    {
        return 0;
    }

    // Exactly the record's size, so that a field written or read past its end shows.
    std::vector<std::uint8_t> record(static_cast<std::size_t>(recordSize));
    ExampleProgram().EncodeOutputData(record.data(), static_cast<std::uint32_t>(record.size()), fields);
    // Every query keyed by the names of the first fields; each query walks the whole list, so a few suffice.
    int keys = 0;
    for (const tsDataField* field = fields; field->type != eeFieldTerminate && keys < kQueriedKeys; ++field, ++keys)
    {
        for (const char* query : {"opcode", "address", "variable", "stringvar", "checksum", "programlength",
                                  "messageversion", "timingversion", "name", "pad", "programoffset"})
        {
            GetFieldValue(query, field->name, record.data(), fields);
        }
    }
    static tcTimingCompiler reader(&fuzz::FormatAndDrop);
    reader.DecodeOutputData(record.data(), fields);
    return 0;
}
