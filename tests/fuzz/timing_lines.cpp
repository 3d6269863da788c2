// Fuzz target: the assembler's preprocessor and directives on their own, one source line at a time, no file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "seqforge/timing_compiler.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    static tcTimingCompiler compiler(&fuzz::FormatAndDrop);
    compiler.Reset();
    const char* text = reinterpret_cast<const char*>(apData);
    const char* const end = text + aSize;
    while (text < end)
    {
        const char* lineEnd = std::find(text, end, '\n');
        // A stored line as the first pass keeps it: at most 255 characters and a terminator.
        char line[timing::kTextSize] = {};
        std::memcpy(line, text, std::min<std::size_t>(static_cast<std::size_t>(lineEnd - text), timing::kTextSize - 1));
        compiler.PreprocessLine(line);
        if (line[0] == '#')
        {
            compiler.ParseDirective(line);
        }
        else
        {
            compiler.ParseLine(line);
        }
        text = lineEnd + 1;
    }
    compiler.BuildMicroCode();
    return 0;
}
