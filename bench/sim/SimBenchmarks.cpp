// bench_sim: what the virtual unit costs per request on the shared test machines.
//   build/bench/bench_sim
// Targets: a "?VRX" reply of an adaptive configuration in a few milliseconds (Tapscope
// asks every 2-3 s); receiving a whole coefficient image far faster than the 41 s the
// line takes at 57600 baud.

#include "tests/support/SimTestSupport.h"
#include "sim/UnitProtocol.h"

#include <benchmark/benchmark.h>

using namespace vx::sim;

static void BM_CoefficientReply(benchmark::State& state)
{
    // Mode-switch position: 2 = 2-channel 1800 taps, 3 = stereo 2 x 1024, 4 = fixed 3600.
    UnitOptions options;
    UnitState unit;
    unit.filterImage = vx::test::makeTestImage();
    unit.panelModeSwitch = int(state.range(0));
    UnitProtocol protocol(options, unit);
    qint64 now = 0;
    protocol.start(now);
    protocol.setLineBaud(57600, now);
    const QByteArray request("?VRX\x01\x01", 6);
    for (auto _ : state) {
        now += 2000; // Tapscope's cadence: the LMS runs its per-request cap
        protocol.receive(request, now);
        benchmark::DoNotOptimize(protocol.takeOutput(now));
    }
}
BENCHMARK(BM_CoefficientReply)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

static void BM_ReceiveFilterImage(benchmark::State& state)
{
    const QByteArray image = vx::test::makeTestImage();
    std::vector<QByteArray> blocks;
    for (int j = 1; j <= 1792; ++j)
        blocks.push_back(vx::test::xmodemBlock(j, image.mid((j - 1) * 128, 128)));
    for (auto _ : state) {
        UnitOptions options;
        UnitState unit;
        UnitProtocol protocol(options, unit);
        qint64 now = 0;
        protocol.start(now);
        protocol.setLineBaud(57600, now);
        protocol.receive("?FDLyy", now);
        now += 1000;
        protocol.tick(now);
        for (const QByteArray& block : blocks)
            protocol.receive(block, now);
        protocol.receive(QByteArray(1, 0x04), now);
        now += 600;
        protocol.tick(now);
        benchmark::DoNotOptimize(protocol.takeOutput(now));
    }
    state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_ReceiveFilterImage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
