// What bringing the animations up to date costs when the window is seen again.
//
// The program's window, made by its loader and never shown, on a clock whose time this program
// moves. For each absence it suspends the clock, moves the time on and resumes it, timing the
// resumption (the replay of every missed 30 ms tick: arithmetic, and one write of each animated
// value at the end). Beside it, up to an hour, the same number of ticks each given to the clock
// as an ordinary tick, which writes every value every time (a property write, the shapes'
// invalidation and a repaint request): what a replay through step() alone would cost.
//
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_catchup
//
// Wall-clock times, best of three; on a busy machine read the ratio rather than the figures.

#include "tanimationclock.h"
#include "tform1.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    double now = 0;
    TAnimationClock *clock = TAnimationClock::instance();
    clock->setTimeSource([&now] { return now; });
    std::unique_ptr<TForm1> form(loadForm<TForm1>());
    constexpr double interval = TAnimationClock::IntervalMs / 1000.0;

    std::printf("| absence | ticks replayed | resumption | the same ticks one by one | ratio |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const double seconds : {60.0, 600.0, 3600.0, 36000.0, 86400.0}) {
        const auto ticks = static_cast<long long>(seconds / interval);
        qint64 replay = -1, stepped = -1;
        for (int round = 0; round < 3; ++round) {
            clock->setSuspended(true);
            now += seconds;
            QElapsedTimer timer;
            timer.start();
            clock->setSuspended(false);
            const qint64 ns = timer.nsecsElapsed();
            replay = replay < 0 ? ns : std::min(replay, ns);
            if (seconds > 3600)
                continue;
            timer.restart();
            for (long long i = 0; i < ticks; ++i) {
                now += interval;
                clock->tick();
            }
            const qint64 one = timer.nsecsElapsed();
            stepped = stepped < 0 ? one : std::min(stepped, one);
        }
        if (stepped >= 0)
            std::printf("| %.0f s | %lld | %.2f ms | %.1f ms | %.0f× |\n", seconds, ticks,
                        double(replay) / 1e6, double(stepped) / 1e6,
                        double(stepped) / double(replay));
        else
            std::printf("| %.0f s | %lld | %.2f ms | – | – |\n", seconds, ticks,
                        double(replay) / 1e6);
    }
    return 0;
}
