// Frames of the emulated board: rendering speed on one core, and the memory a full-array grab to a file takes.
#include "camsim/frame_files.h"
#include "emulator/frame_pipeline.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The frame the bring-up's capture makes: the full array, binning 1, 80 ms at gain code 15, bias 400 subtracted,
// shifted to 12 bits, the link up.
emu::tsFrame fullArrayFrame()
{
    emu::tsFrame frame;
    frame.sequence = 1;
    frame.sensor.lineCycles = 500;
    frame.sensor.firstRow = 32;
    frame.sensor.lastRow = 9215;
    frame.sensor.frameState = 4;
    frame.sensor.gainCode = 15;
    frame.sensor.gainFactor = emu::gainFactor(15);
    frame.sensor.exposureUs = 80000;
    frame.cut.height = emu::tsSensorArray::kRows;
    frame.cut.width = emu::tsSensorArray::kColumns;
    frame.cut.verticalOffset = emu::tsSensorArray::kLeadingLines;
    frame.cut.horizontalOffset = emu::tsSensorArray::kDarkColumns;
    frame.cut.biasLevel = 400;
    frame.cut.biasOn = true;
    frame.cut.linkUp = true;
    frame.cores.shiftAmount = 1;
    frame.scene = std::make_shared<const emu::tcScene>();
    frame.light = emu::tcFramePipeline::kDefaultLight;
    return frame;
}

// Render: every row of the full array, before any encoding. Items are pixels: items_per_second is pixels/s.
void BM_RenderFullArray(benchmark::State& aState)
{
    const emu::tsFrame frame = fullArrayFrame();
    std::vector<std::uint16_t> row(frame.cut.width);
    for (auto _ : aState)
    {
        emu::tcFrameRenderer renderer(frame);
        for (std::uint32_t y = 0; y < renderer.height(); ++y)
        {
            renderer.row(y, row.data());
        }
        benchmark::DoNotOptimize(row.data());
    }
    aState.SetItemsProcessed(aState.iterations() * static_cast<std::int64_t>(frame.cut.width) * frame.cut.height);
}
BENCHMARK(BM_RenderFullArray)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's resident set, now and at its peak, in KiB (/proc/self/status).
long statusKib(const std::string& aField)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, aField.size(), aField) == 0)
        {
            return std::stol(line.substr(aField.size() + 1));
        }
    }
    return -1;
}

// A full-array grab into a file: the peak resident memory above what the process held before it (the peak is
// reset first through clear_refs), which rows streamed to the encoder keep small.
void BM_GrabFullArrayToFile(benchmark::State& aState, const char* aExtension)
{
    const emu::tsFrame frame = fullArrayFrame();
    const std::string path = "/tmp/frame_render_bench_" + std::to_string(getpid()) + aExtension;
    double peakAboveStartMiB = 0.0;
    for (auto _ : aState)
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKib("VmRSS:");
        emu::tcFrameRenderer renderer(frame);
        camsim::writeFrameFile(
            path, {renderer.width(), renderer.height(), frame.cores.depthBits(), {{"SEQ", 1, {}}}},
            [&renderer](std::uint32_t aRow, std::uint16_t* apPixels) { renderer.row(aRow, apPixels); }, 1);
        peakAboveStartMiB = static_cast<double>(statusKib("VmHWM:") - before) / 1024.0;
    }
    std::remove(path.c_str());
    aState.counters["peak_MiB_above_start"] = peakAboveStartMiB;
    aState.SetItemsProcessed(aState.iterations() * static_cast<std::int64_t>(frame.cut.width) * frame.cut.height);
}
BENCHMARK_CAPTURE(BM_GrabFullArrayToFile, png, ".png")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_GrabFullArrayToFile, fits, ".fits")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
