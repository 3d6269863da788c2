// Fuzz target: a whole compile of a timing source text, then the compiled record it gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "seqforge/timing_compiler.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    // One assembler for the run: its model is megabytes, and every compile starts with a reset.
    static tcTimingCompiler compiler(&fuzz::FormatAndDrop);
    const std::string path = fuzz::WriteScratchFile("source.tim", apData, aSize);
    compiler.CompileTimingFile(path.c_str(), DefaultDataFields());

    std::vector<std::uint8_t> record(8192);
    compiler.EncodeOutputData(record.data(), static_cast<std::uint32_t>(record.size()), DefaultDataFields());
    compiler.WriteListingFile("/dev/null");
    return 0;
}
