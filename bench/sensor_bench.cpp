// tc120MXS on the emulated board: SPI frames per register change and the CPU time of exposure and interval changes.
#include "emulator/emulated_board.h"
#include "sensor/tc120mxs.h"
#include "sys/system.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <streambuf>

namespace
{

using namespace std::chrono_literals;

// Formats the sensor's messages but writes them nowhere, so the figures are the sensor's work, not the terminal's.
class tcNullBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type aCharacter) override { return traits_type::not_eof(aCharacter); }
};

// The worked example's sensor (H = 500, 45 MHz, rows 32 to 9215) on a fresh emulated board.
struct tsRig
{
    tsRig()
        : installed(board),
          previous(std::cout.rdbuf(&sink))
    {
        sensor = std::make_unique<tc120MXS>("/dev/spidev0.0");
        // The sensor takes register frames only out of reset and clocked, as power-up and the clock leave it.
        platform::tcSystem& system = platform::sys();
        system.gpioSetValue(system.gpioFind("XRESET"), 1);
        system.gpioSetValue(system.gpioFind("MCLK_ENABLE"), 1);
        system.usleep(emu::tcSpiSensorModel::kClockSettleUs);
        sensor->writeRegister(0, 499U << 10);
        sensor->writeRegister(3, 0);
        sensor->writeRegister(4, 32U + 9215U * 16384U);
        sensor->writeRegister(122, 0);
        sensor->setMClockMhz(45.0F);
        sensor->setFrameInterval(106713us);
    }
    ~tsRig()
    {
        sensor.reset();
        std::cout.rdbuf(previous);
    }
    std::size_t frames() { return board.sensor().transfers().size(); }
    // The emulator logs every transfer; drop the log now and then so memory stays flat.
    void trim(benchmark::State& aState, std::size_t& aCounted)
    {
        if (frames() >= 4096)
        {
            aState.PauseTiming();
            aCounted += frames();
            board.sensor().forgetTransfers();
            aState.ResumeTiming();
        }
    }

    emu::tcEmulatedBoard board;
    platform::tcInstalledSystem installed;
    tcNullBuffer sink;
    std::streambuf* previous;
    std::unique_ptr<tc120MXS> sensor;
};

// Runs aChange with alternating arguments (so every call changes something) and counts the frames per call.
template <typename tChange>
void alternate(benchmark::State& aState, tsRig& aRig, tChange aChange)
{
    const std::size_t before = aRig.frames();
    std::size_t counted = 0;
    bool other = false;
    for (auto _ : aState)
    {
        aChange(other);
        other = !other;
        aRig.trim(aState, counted);
    }
    const double frames = static_cast<double>(counted + aRig.frames() - before);
    aState.counters["frames_per_op"] = benchmark::Counter(frames / static_cast<double>(aState.iterations()));
}

// One register change (a gain step): exactly one 5-byte frame.
void BM_RegisterChange(benchmark::State& aState)
{
    tsRig rig;
    alternate(aState, rig, [&rig](bool aHigh) { rig.sensor->setGain(aHigh ? tc120MXS::eeGain15 : tc120MXS::eeGain3); });
}
BENCHMARK(BM_RegisterChange);

// The cost of one frame through the emulated SPI path alone, to take out of the figures below.
void BM_WriteRegisterFrame(benchmark::State& aState)
{
    tsRig rig;
    alternate(aState, rig, [&rig](bool aOne) { rig.sensor->writeRegister(0x47, aOne ? 1U : 0U); });
}
BENCHMARK(BM_WriteRegisterFrame);

// setExposure idle (argument 0) and while capturing (argument 1), alternating two start lines.
void BM_SetExposure(benchmark::State& aState)
{
    tsRig rig;
    if (aState.range(0) != 0)
    {
        rig.sensor->setFrameState(tc120MXS::eeFrameStateFullInterval);
    }
    alternate(aState, rig, [&rig](bool aLonger) { rig.sensor->setExposure(aLonger ? 80000us : 40000us); });
}
BENCHMARK(BM_SetExposure)->Arg(0)->Arg(1);

void BM_SetFrameInterval(benchmark::State& aState)
{
    tsRig rig;
    alternate(aState, rig, [&rig](bool aLonger)
              { benchmark::DoNotOptimize(rig.sensor->setFrameInterval(aLonger ? 200000us : 106713us)); });
}
BENCHMARK(BM_SetFrameInterval);

}  // namespace

BENCHMARK_MAIN();
