// Bus traffic of loading and dumping the timing-generator core's microcode, counted on the emulated core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "seqforge/data_fields.h"
#include "seqforge/microcode.h"
#include "seqforge/timing_generator.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/emulated_timing_core.h"
#include "tests/seqforge/timing_core_map.h"

namespace
{

// Size of the emulated core's RAM in words for the load benchmark; a 1024-word program fills it.
constexpr std::uint32_t kRamWords = 1024;

// The default layout with its address fields unnamed, so that loading prints nothing per iteration.
const tsDataField kSilentDefaultFields[] = {
    {eeFieldMessageVersion, nullptr, nullptr, 0}, {eeFieldTimingVersion, nullptr, nullptr, 0},
    {eeFieldProgram, nullptr, nullptr, 0},        {eeFieldAddress, nullptr, nullptr, 0},
    {eeFieldAddress, nullptr, nullptr, 0},        {eeFieldAddress, nullptr, nullptr, 0},
    {eeFieldAddress, nullptr, nullptr, 0},        {eeFieldProgramLength, nullptr, nullptr, 0},
    {eeFieldName, nullptr, nullptr, 32},          {eeFieldChecksum, nullptr, nullptr, 0},
    {eeFieldTerminate, nullptr, nullptr, 0},
};

// The RAM traffic counted since the last report, per iteration.
void ReportTraffic(benchmark::State& aState, size_t aAddressWrites, size_t aDataWrites, size_t aDataReads,
                   size_t aOther)
{
    // kAvgIterations divides each total by the iteration count; 2048 data writes over 2 loads
    // report 1024.
    const auto perLoad = benchmark::Counter::kAvgIterations;
    aState.counters["ram_address_writes"] = benchmark::Counter(static_cast<double>(aAddressWrites), perLoad);
    aState.counters["ram_data_writes"] = benchmark::Counter(static_cast<double>(aDataWrites), perLoad);
    aState.counters["ram_data_reads"] = benchmark::Counter(static_cast<double>(aDataReads), perLoad);
    aState.counters["other_accesses"] = benchmark::Counter(static_cast<double>(aOther), perLoad);
}

// Each program word is a REPEAT word whose last field takes the low 16 bits of its index, so for
// these sizes no two words are the same.
void BM_LoadCompiledTimingFile(benchmark::State& aState)
{
    const std::uint32_t programWords = static_cast<std::uint32_t>(aState.range(0));
    // The process id in the name keeps concurrent runs from writing the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("core_traffic_bench_" + std::to_string(getpid()) + ".ctf")).string();
    tsDefaultRecord record;
    for (std::uint32_t i = 0; i < programWords; ++i)
    {
        record.program.push_back(microcode::composeWord(REPEAT, 0, 1, i & 0xFFFF));
    }
    record.programLength = programWords;
    WriteBytes(path, EncodeDefaultRecord(record));

    // One core and one generator serve all iterations, so each load writes over the previous one
    // in the same RAM.
    tcEmulatedTimingCore core(kRamWords);
    tcTimingGenerator generator(core.openWindow());
    size_t addressWrites = 0, dataWrites = 0, dataReads = 0, other = 0;
    for (auto _ : aState)
    {
        // The log is cleared at the start of each load, so the counts below cover that load only.
        core.clearAccesses();
        if (generator.LoadCompiledTimingFile(path.c_str(), false, kSilentDefaultFields) != 0)
        {
            aState.SkipWithError("load failed");
            // After SkipWithError the loop must be left; the counters then hold only the loads
            // that succeeded.
            break;
        }
        const size_t cursorMoves = core.count(tsBusAccess::eeWrite, timing_core_map::kRamAddress);
        const size_t wordsWritten = core.count(tsBusAccess::eeWrite, timing_core_map::kRamData);
        const size_t wordsRead = core.count(tsBusAccess::eeRead, timing_core_map::kRamData);
        addressWrites += cursorMoves;
        dataWrites += wordsWritten;
        dataReads += wordsRead;
        // Every access that is not one of the three counted kinds; 1500 accesses with 20 address
        // writes, 1024 data writes and 400 reads leave 56.
        other += core.accesses().size() - cursorMoves - wordsWritten - wordsRead;
    }
    ReportTraffic(aState, addressWrites, dataWrites, dataReads, other);
    aState.counters["program_words"] = programWords;
    std::filesystem::remove(path);
}
// 1024 program words equals kRamWords, the largest program this core holds.
BENCHMARK(BM_LoadCompiledTimingFile)->Arg(20)->Arg(512)->Arg(1024);

// Here the benchmark argument sets the RAM size; a dump only reads, so data writes are reported as
// 0.
void BM_DumpMicroCode(benchmark::State& aState)
{
    const std::uint32_t ramWords = static_cast<std::uint32_t>(aState.range(0));
    tcEmulatedTimingCore core(ramWords);
    tcTimingGenerator generator(core.openWindow());
    size_t addressWrites = 0, dataReads = 0, other = 0;
    for (auto _ : aState)
    {
        // Cleared each time for the same reason as in the load benchmark.
        core.clearAccesses();
        benchmark::DoNotOptimize(generator.DumpMicroCode(false));
        const size_t cursorMoves = core.count(tsBusAccess::eeWrite, timing_core_map::kRamAddress);
        const size_t wordsRead = core.count(tsBusAccess::eeRead, timing_core_map::kRamData);
        addressWrites += cursorMoves;
        dataReads += wordsRead;
        other += core.accesses().size() - cursorMoves - wordsRead;
    }
    ReportTraffic(aState, addressWrites, 0, dataReads, other);
    aState.counters["ram_words"] = ramWords;
}
// 65536 words shows how dump traffic grows with RAM size well beyond the 1024 used for loading.
BENCHMARK(BM_DumpMicroCode)->Arg(512)->Arg(1024)->Arg(65536);

}  // namespace

// Each benchmark file defines its own main and builds as a separate program.
BENCHMARK_MAIN();
