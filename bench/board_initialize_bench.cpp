// Board bring-up on the strict emulated board with its timeline recording: real time per initialize(), the virtual
// time it takes against its sleeps, and the cost of recording one signal change.
#include "bench/quiet_stdout.h"
#include "board/sensor_board_120mxs.h"
#include "emulator/emulated_board.h"
#include "sys/system.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>

namespace
{

// Counts the time the code asked to sleep (the seam's sleeps all end in nanosleep, which resumes after a signal);
// the emulated board moves virtual time by exactly that much.
class tcSleepLedger : public emu::tcEmulatedBoard
{
public:
    int usleep(useconds_t aMicroseconds) override
    {
        mSleptNs += std::int64_t{aMicroseconds} * 1000;
        return emu::tcEmulatedBoard::usleep(aMicroseconds);
    }
    int nanosleep(const timespec* apRequest, timespec* apRemaining) override
    {
        mSleptNs += std::int64_t{apRequest->tv_sec} * 1000000000 + apRequest->tv_nsec;
        return emu::tcEmulatedBoard::nanosleep(apRequest, apRemaining);
    }
    std::int64_t mSleptNs = 0;
};

// The fixed waits of the bring-up: sensor reset held 300 ms, 10 ms out of reset, 5 ms converter settling, 10 µs of
// clock before the register script, and the script's own waits (100 µs and 10 ms in the example). The strict board
// takes each of them to its full length (the sensor's reset, the converter's reference); its link is up at the first
// reading of each stage, so a link-training poll would show as time beyond them.
constexpr double kFixedWaitsMs = 300.0 + 10.0 + 5.0 + 0.010 + 0.100 + 10.0;

// Argument 0: the example board; 1: the same board without its configuration file (the built-in start values).
void BM_Initialize(benchmark::State& aState)
{
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / "board_initialize_bench";
    std::filesystem::remove_all(directory);
    std::filesystem::copy(HIRESCAM_EXAMPLE_BOARD, directory, std::filesystem::copy_options::recursive);
    if (aState.range(0) == 1)
    {
        std::filesystem::remove(directory / "120mxs_config.ini");
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);

    double virtualMs = 0;
    double sleptMs = 0;
    double changes = 0;
    int failures = 0;
    std::size_t violations = 0;
    {
        const tcQuietStdout quiet;
        for (auto _ : aState)
        {
            aState.PauseTiming();
            tcSleepLedger hardware;
            const platform::tcInstalledSystem installed(hardware);
            auto board = std::make_unique<RozEdarur::tc120MXSSensorBoard>("/dev/spidev0.0");
            const std::int64_t startUs = hardware.nowUs();
            aState.ResumeTiming();

            failures += board->initialize() != 0 ? 1 : 0;

            aState.PauseTiming();
            virtualMs += static_cast<double>(hardware.nowUs() - startUs) / 1000.0;
            sleptMs += static_cast<double>(hardware.mSleptNs) / 1e6;
            changes += static_cast<double>(hardware.timeline().size() + hardware.timeline().dropped());
            violations += hardware.violations().size();
            board.reset();
            aState.ResumeTiming();
        }
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);

    const double runs = static_cast<double>(aState.iterations());
    aState.counters["virtual_ms"] = virtualMs / runs;
    aState.counters["slept_ms"] = sleptMs / runs;
    aState.counters["prescribed_ms"] = kFixedWaitsMs;
    // Board time beyond the prescribed waits: at most 2 ms.
    aState.counters["beyond_prescribed_ms"] = virtualMs / runs - kFixedWaitsMs;
    aState.counters["failures"] = failures;
    aState.counters["violations"] = static_cast<double>(violations);
    aState.counters["timeline_changes"] = changes / runs;
}
BENCHMARK(BM_Initialize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// One recorded signal change in the steady state: the ring is full and wraps; no allocation.
void BM_RecordChange(benchmark::State& aState)
{
    emu::tcTimeline timeline;
    const std::uint32_t signal = timeline.addSignal("LINE", 1, 0);
    std::int64_t time = 0;
    for (std::size_t index = 0; index < emu::tcTimeline::kDefaultCapacity; ++index, ++time)
    {
        timeline.record(time, signal, static_cast<std::uint64_t>(time & 1));
    }
    const std::size_t before = mallinfo2().uordblks;
    for (auto _ : aState)
    {
        timeline.record(time, signal, static_cast<std::uint64_t>(time & 1));
        ++time;
    }
    // Heap bytes in use after the loop less before it: 0 when recording allocates nothing.
    aState.counters["heap_growth_bytes"] = static_cast<double>(mallinfo2().uordblks - before);
}
BENCHMARK(BM_RecordChange);

}  // namespace

BENCHMARK_MAIN();
