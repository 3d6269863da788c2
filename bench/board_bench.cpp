// Benchmarks of the sensor board on the emulated board: a frame-interval change and a triggered frame's Handler.
#include "bench/quiet_stdout.h"
#include "board/sensor_board_120mxs.h"
#include "emulator/emulated_board.h"
#include "sys/system.h"

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

// Thread CPU time in nanoseconds, so time the thread spends blocked is not counted; 2 s and 5 ns
// read as 2000000005.
std::int64_t threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The emulated board, counting the PWM interrupt device's calls and the CPU time spent in SPI transfers.
class tcCountingBoard : public emu::tcEmulatedBoard
{
public:
    // Each ioctl through the board is timed, whatever its descriptor or request, and the time is
    // added to spiNs.
    int ioctl(int aDescriptor, unsigned long aRequest, void* apArgument) override
    {
        const std::int64_t began = threadCpuNs();
        const int result = emu::tcEmulatedBoard::ioctl(aDescriptor, aRequest, apArgument);
        spiNs += threadCpuNs() - began;
        return result;
    }
    // Counts each poll through the board, whatever descriptors it is given; the other two
    // overrides count reads and writes the same way.
    int poll(pollfd* apDescriptors, nfds_t aCount, int aTimeoutMs) override
    {
        ++uioPolls;
        return emu::tcEmulatedBoard::poll(apDescriptors, aCount, aTimeoutMs);
    }
    ssize_t read(int aDescriptor, void* apBuffer, std::size_t aLength) override
    {
        ++uioReads;
        return emu::tcEmulatedBoard::read(aDescriptor, apBuffer, aLength);
    }
    ssize_t write(int aDescriptor, const void* apBuffer, std::size_t aLength) override
    {
        ++uioWrites;
        return emu::tcEmulatedBoard::write(aDescriptor, apBuffer, aLength);
    }

    // The totals add up from construction and are never reset, so the benchmarks read them before
    // and after their loop and use the difference.
    std::int64_t spiNs = 0;
    std::int64_t uioPolls = 0;
    std::int64_t uioReads = 0;
    std::int64_t uioWrites = 0;
};

// An initialized board on the counting emulated board, in a scratch copy of the example board files.
class tcBenchBoard
{
public:
    // The order matters: the files are copied and made the working directory so the board's
    // relative file names resolve there, and the counting board is installed before the board is
    // built so that all of the board's I/O goes through it.
    tcBenchBoard()
        : mDirectory(scratchDirectory()),
          mPrevious(std::filesystem::current_path())
    {
        std::filesystem::copy(HIRESCAM_EXAMPLE_BOARD, mDirectory, std::filesystem::copy_options::recursive);
        std::filesystem::current_path(mDirectory);
        platform::setSystem(hardware);
        board = std::make_unique<RozEdarur::tc120MXSSensorBoard>("/dev/spidev0.0");
        if (board->initialize() != 0)
        {
            throw std::runtime_error("the board did not initialize");
        }
    }
    // The board is released first, while the counting board is still installed, and only then is
    // the system reset, the previous directory restored and the scratch copy removed.
    ~tcBenchBoard()
    {
        board.reset();
        platform::resetSystem();
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mDirectory);
    }
    tcBenchBoard(const tcBenchBoard&) = delete;
    tcBenchBoard& operator=(const tcBenchBoard&) = delete;

    // Declared before board, so even without the explicit reset the board would be destroyed
    // first.
    tcCountingBoard hardware;
    std::unique_ptr<RozEdarur::tc120MXSSensorBoard> board;

private:
    // mkdtemp replaces the six X's in place and creates the directory, so the returned pattern is
    // that directory's name.
    static std::string scratchDirectory()
    {
        char pattern[] = "/tmp/board_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            throw std::runtime_error("no scratch directory");
        }
        return pattern;
    }

    std::string mDirectory;
    std::filesystem::path mPrevious;
};

// Argument 0: idle; 1: capturing free-running, where the sensor also takes the new capture frame state.
void BM_FrameIntervalChange(benchmark::State& aState)
{
    // Declared before bench, so output from the board's bring-up and teardown is silenced too.
    const tcQuietStdout quiet;
    tcBenchBoard bench;
    if (aState.range(0) != 0)
    {
        bench.board->start();
    }
    // These baselines are taken after initialize and start, so the counters cover only the changes
    // in the loop.
    const std::size_t framesBefore = bench.hardware.sensor().transfers().size();
    const std::int64_t spiBefore = bench.hardware.spiNs;
    const std::int64_t began = threadCpuNs();
    int change = 0;
    for (auto _ : aState)
    {
        // Alternating intervals, each a real change of interval, PWM period and exposure start line.
        benchmark::DoNotOptimize(bench.board->setFrameInterval(change % 2 == 0 ? 200000 : 300000));
        ++change;
    }
    // Worked example: 1000 changes, 50 ms of CPU and 20 ms of it inside ioctl give (50e6 - 20e6) /
    // 1000 / 1000 = 30 µs per change.
    const std::int64_t cpuNs = threadCpuNs() - began;
    const auto changes = static_cast<double>(change);
    aState.counters["spi_frames_per_change"] =
        static_cast<double>(bench.hardware.sensor().transfers().size() - framesBefore) / changes;
    aState.counters["cpu_us_per_change_without_spi"] =
        static_cast<double>(cpuNs - (bench.hardware.spiNs - spiBefore)) / 1000.0 / changes;
}
BENCHMARK(BM_FrameIntervalChange)->Arg(0)->Arg(1);

// One triggered frame: the prescribed sequence makes 3 polls, 2 reads and 3 writes on the interrupt device.
void BM_TriggeredFrameHandler(benchmark::State& aState)
{
    // The sequence named above: 3 polls, 2 reads and 3 writes, 8 calls in all.
    constexpr double kSequenceCalls = 3 + 2 + 3;
    const tcQuietStdout quiet;
    tcBenchBoard bench;
    // The external trigger is set before start, so capture begins in triggered mode.
    bench.board->setTrigger(RozEdarur::eeExternalTrigger);
    bench.board->start();
    const std::int64_t polls = bench.hardware.uioPolls;
    const std::int64_t reads = bench.hardware.uioReads;
    const std::int64_t writes = bench.hardware.uioWrites;
    const std::uint64_t periods = bench.hardware.pwm().periods();
    std::int64_t frames = 0;
    for (auto _ : aState)
    {
        // Each iteration calls Handler once with the same arguments, and each call counts as one
        // frame.
        bench.board->Handler(0, 1);
        ++frames;
    }
    const auto count = static_cast<double>(frames);
    const double pollCalls = static_cast<double>(bench.hardware.uioPolls - polls) / count;
    const double readCalls = static_cast<double>(bench.hardware.uioReads - reads) / count;
    const double writeCalls = static_cast<double>(bench.hardware.uioWrites - writes) / count;
    aState.counters["uio_polls_per_frame"] = pollCalls;
    aState.counters["uio_reads_per_frame"] = readCalls;
    aState.counters["uio_writes_per_frame"] = writeCalls;
    // Worked example: 3 + 2 + 3 calls per frame give 0; one extra poll per frame gives 1.
    aState.counters["calls_beyond_sequence"] = pollCalls + readCalls + writeCalls - kSequenceCalls;
    aState.counters["pwm_periods_per_frame"] = static_cast<double>(bench.hardware.pwm().periods() - periods) / count;
}
BENCHMARK(BM_TriggeredFrameHandler);

}  // namespace

BENCHMARK_MAIN();
