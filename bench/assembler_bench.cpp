// Benchmarks of the timing assembler and its outputs on the largest source its model accepts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "seqforge/timing_compiler.h"

namespace
{

int discardMessage(const char*, ...) { return 0; }

// 999 stored lines: 64 defines, then program lines that each carry a label and name the next line's label
// as their target, so every define is searched on every line and every target is resolved.
std::string largestSource()
{
    constexpr int kDefines = 64;
    constexpr int kStoredLines = 999;
    std::ostringstream source;
    for (int i = 0; i < kDefines; ++i)
    {
        source << "#define COUNT_" << i << ' ' << (i + 1) << '\n';
    }
    const int programLines = kStoredLines - kDefines;
    for (int i = 0; i < programLines; ++i)
    {
        const int next = (i + 1) % programLines;
        source << "0101 1010 0101 1010 step_" << i << ": ";
        if (i % 2 == 0)
        {
            source << "loopa step_" << next << '\n';
        }
        else
        {
            source << "jump step_" << next << ' ' << (i % 3 == 0 ? 0 : 1) << '\n';
        }
    }
    return source.str();
}

void BM_CompileLargestSource(benchmark::State& aState)
{
    const std::string path = "assembler_bench_largest.tim";
    std::ofstream(path) << largestSource();
    tcTimingCompiler compiler(&discardMessage);
    for (auto _ : aState)
    {
        // Not const: Google Benchmark 1.8 deprecates DoNotOptimize of a const value.
        int errors = compiler.CompileTimingFile(path.c_str(), DefaultDataFields());
        benchmark::DoNotOptimize(errors);
        if (compiler.errorCount() != 0 || compiler.programLength() != 935)
        {
            aState.SkipWithError("the benchmark source did not assemble cleanly");
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_CompileLargestSource)->Unit(benchmark::kMillisecond);

// What compile does after assembling: the compiled file and the listing, each written and put in place.
void BM_WriteOutputsOfLargestSource(benchmark::State& aState)
{
    const std::string path = "assembler_bench_outputs.tim";
    std::ofstream(path) << largestSource();
    tcTimingCompiler compiler(&discardMessage);
    // The source exports no addresses, so the description's four are reported missing; that is no error.
    compiler.CompileTimingFile(path.c_str(), DefaultDataFields());
    if (compiler.errorCount() != 0)
    {
        aState.SkipWithError("the benchmark source did not assemble cleanly");
    }
    for (auto _ : aState)
    {
        if (compiler.GenerateOutputFile("assembler_bench_outputs.ctf", DefaultDataFields()) != 0 ||
            compiler.WriteListingFile("assembler_bench_outputs.lst") != 0)
        {
            aState.SkipWithError("an output was not written");
        }
    }
    for (const char* written :
         {"assembler_bench_outputs.tim", "assembler_bench_outputs.ctf", "assembler_bench_outputs.lst"})
    {
        std::remove(written);
    }
}
BENCHMARK(BM_WriteOutputsOfLargestSource)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
