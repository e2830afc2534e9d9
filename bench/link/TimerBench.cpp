// What the link's waiting costs: a Wait on the tenths timer at a given tick, its
// wall time against the ticks it counts, and the processor time it uses meanwhile.
// A waiting loop that polled without sleeping would use all of its wall time.
//   vx_link_timer_bench [TICK_MS] [TENTHS]     (defaults 10 and 100)

#include "link/TenthsTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int tickMs = argc > 1 ? std::atoi(argv[1]) : 10;
    const int tenths = argc > 2 ? std::atoi(argv[2]) : 100;
    if (tickMs <= 0 || tenths < 0 || tenths > 32767) {
        std::fprintf(stderr, "usage: vx_link_timer_bench [TICK_MS] [TENTHS 0..32767]\n");
        return 2;
    }
    vx::TenthsTimer::setTickIntervalMs(tickMs);
    vx::TenthsTimer timer;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    timer.Wait(tenths);
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    const double expected = tenths * tickMs / 1000.0;
    std::printf("Wait(%d) at a %d ms tick: %.3f s wall for %.3f s of ticks (%+.1f %%)\n", tenths, tickMs, wall,
                expected, expected > 0 ? 100.0 * (wall - expected) / expected : 0.0);
    std::printf("processor time while waiting: %.4f s = %.2f %% of the wall time\n", cpu,
                wall > 0 ? 100.0 * cpu / wall : 0.0);
    return 0;
}
