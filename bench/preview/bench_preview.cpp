// The preview's cost: how long one drawing of each viewport takes, and what the whole running
// program costs in CPU and memory while the animations run.
//
//   bench_preview                    both parts (the second needs an X display: run it under
//                                    xvfb-run -a -s "-screen 0 1280x1024x24" when there is none)
//   bench_preview --renders          only the drawing times
//   bench_preview --window MODE      the window, made by the same loader as the program, with
//                                    the spheres shown (MODE visible) or hidden (MODE hidden);
//                                    runs until it is killed (what the second part measures)
//   bench_preview --screens DIR      PNG screenshots of the window at chosen animation times
//
// Whole-program figures are taken from outside, as for any process: the CPU time that the
// kernel books to it (utime + stime from /proc/PID/stat) over a 20 s window that starts once
// start-up has settled, and its peak resident memory (VmHWM). Three processes are measured one
// after the other, never side by side: the real tintalo executable, and this program's window
// with the spheres shown and hidden. The program itself has no switch to hide the spheres, so
// the baseline comes from this program's own copy of the window, made from the same form
// definition by the same loader; its shown-spheres run checks that the copy costs what the
// program costs.

#include "tanimationclock.h"
#include "tform1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SettleSeconds = 3;
constexpr int MeasureSeconds = 20;

// Test clock for --renders and --screens: nothing moves unless we move it.
double g_now = 0;

void advance(double seconds)
{
    for (double done = 0; done < seconds; done += 1.0 / 32) {
        g_now += 1.0 / 32;
        TAnimationClock::instance()->tick();
    }
}

std::unique_ptr<TForm1> loadFormOnTestClock()
{
    TAnimationClock::instance()->setTimeSource([] { return g_now; });
    return std::unique_ptr<TForm1>(loadForm<TForm1>());
}

struct Timing
{
    double median = 0, best = 0;
};

// Draws the viewport `count` times as an animation frame does: marked stale, then drawn. With
// `sleepFirst`, each drawing follows a 30 ms sleep, as it does in the running program between
// clock events: a thread that wakes from sleep finds cold caches and a slowed core (on this VM
// that costs about 1.6x the warm figure), so this is the figure the program's CPU use follows.
Timing timeRenders(TViewport3D *viewport, int count, bool sleepFirst = false)
{
    std::vector<double> us;
    us.reserve(std::size_t(count));
    viewport->sceneImage(); // buffers made, first drawing done
    for (int i = 0; i < count; ++i) {
        viewport->invalidateScene();
        if (sleepFirst)
            QThread::msleep(30);
        QElapsedTimer timer;
        timer.start();
        viewport->sceneImage();
        us.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us.front()};
}

void renderTimes()
{
    std::unique_ptr<TForm1> form = loadFormOnTestClock();
    std::printf("Drawing one frame of a viewport (software rasteriser, 4 samples a pixel), "
                "dpr %.1f,\nmedian and best of 300 back to back (warm), median of 100 each after "
                "a 30 ms sleep:\n",
                form->Viewport3D1->devicePixelRatioF());
    struct State
    {
        const char *name;
        double seconds; // animation time to move on by from the state before
    };
    for (const State &state : {State{"Viewport3D1 at 0 s   (width 0, x-scale -20)", 0},
                               State{"Viewport3D1 at 5 s   (width 50, x-scale 0)", 5},
                               State{"Viewport3D1 at 10 s  (width 100, x-scale 20)", 5}}) {
        advance(state.seconds);
        const Timing t = timeRenders(form->Viewport3D1, 300);
        const Timing slept = timeRenders(form->Viewport3D1, 100, true);
        std::printf("  %-46s %8.1f us  (best %.1f us)   after sleep %8.1f us\n", state.name,
                    t.median, t.best, slept.median);
    }
    const Timing divider = timeRenders(form->Viewport3D2, 300);
    std::printf("  %-46s %8.1f us  (best %.1f us)\n", "Viewport3D2, the divider", divider.median,
                divider.best);
}

// The window, shown and left running, as the program runs it.
int runWindow(const QString &mode)
{
    std::unique_ptr<TForm1> form(loadForm<TForm1>());
    if (mode == "hidden") {
        form->Sphere1->setVisible(false);
        form->Sphere2->setVisible(false);
    }
    form->show();
    return QApplication::exec();
}

int takeScreens(const QString &directory)
{
    QDir().mkpath(directory);
    // The focused entry box's caret would otherwise blink on the wall clock, and a picture would
    // show it or not by chance: with no blinking, the same build always takes the same pictures.
    QApplication::setCursorFlashTime(0);
    std::unique_ptr<TForm1> form = loadFormOnTestClock();
    form->show();
    QApplication::processEvents();
    auto save = [&](const char *name) {
        QApplication::processEvents();
        const QString path = directory + "/scene-" + name + ".png";
        form->grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    save("start"); // width 0, x-scale -20, button opacity 0.3
    advance(2.5);
    save("2.5s"); // width 25, x-scale -10, opacity 0.475
    advance(5);
    save("7.5s"); // width 75, x-scale 10, opacity 0.825
    advance(2.5);
    save("10s"); // width 100, x-scale 20, opacity 1
    advance(12.5);
    form->Edit1->setText("255");
    form->Edit2->setText("0");
    form->Edit3->setText("0");
    form->Button1->click();
    save("blue"); // 22.5 s: width 25, x-scale -10; Sphere1 FF0000FF
    form->Edit4->setText("0x800000FF");
    form->Button2->click();
    save("lightblue"); // Sphere2 800000FF over white and over the blue sphere
    return 0;
}

struct Usage
{
    double cpuPercent = 0; // of one core
    double peakMiB = 0;
};

std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields that follow it start after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks; // utime, stime
}

std::optional<double> peakMiB(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return std::nullopt;
}

std::optional<Usage> measure(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    const qint64 pid = process.processId();
    QThread::sleep(SettleSeconds);
    const std::optional<double> before = cpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(MeasureSeconds);
    const std::optional<double> after = cpuSeconds(pid);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const std::optional<double> peak = peakMiB(pid);
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
    if (!before || !after || !peak)
        return std::nullopt;
    return Usage{100.0 * (*after - *before) / seconds, *peak};
}

void wholeProgram(const QString &self)
{
    std::printf("\nWhole program, %d s of animation after %d s of start-up, one process at a "
                "time:\n",
                MeasureSeconds, SettleSeconds);
    const std::optional<Usage> hidden = measure(self, {"--window", "hidden"});
    const std::optional<Usage> shown = measure(self, {"--window", "visible"});
    const std::optional<Usage> program = measure(QStringLiteral(TINTALO_EXECUTABLE), {});
    if (!hidden || !shown || !program) {
        std::printf("  could not measure (is there an X display?)\n");
        return;
    }
    auto row = [&](const char *name, const Usage &u) {
        std::printf("  %-34s CPU %5.2f %% of a core  (%4.2fx baseline)   peak RSS %5.1f MiB  "
                    "(%4.2fx)\n",
                    name, u.cpuPercent, u.cpuPercent / hidden->cpuPercent, u.peakMiB,
                    u.peakMiB / hidden->peakMiB);
    };
    row("baseline: same window, no spheres", *hidden);
    row("same window with the spheres", *shown);
    row("tintalo", *program);
    std::printf("  targets: CPU at most 5 %% of a core and 1.5x the baseline; peak RSS under 50 "
                "MiB\n");
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.size() == 2 && args[0] == "--window") {
        QApplication app(argc, argv);
        return runWindow(args[1]);
    }
    if (args.size() == 2 && args[0] == "--screens") {
        QApplication app(argc, argv);
        return takeScreens(args[1]);
    }
    if (!args.isEmpty() && args != QStringList{"--renders"}) {
        std::fprintf(stderr, "usage: bench_preview [--renders | --window visible|hidden | "
                             "--screens DIR]\n");
        return 2;
    }

    QApplication app(argc, argv);
    renderTimes();
    if (args.isEmpty())
        wholeProgram(QCoreApplication::applicationFilePath());
    return 0;
}
