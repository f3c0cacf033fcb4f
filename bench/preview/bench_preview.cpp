// The preview's cost: how long one drawing of each viewport takes, and what the whole running
// program costs while the animations run, beside the floors any Qt program of its kind pays.
//
//   bench_preview [OPTIONS]          everything below (run it through bench/preview/run.sh, which
//                                    gives it an X server of its own: the CPU part needs the
//                                    server's process id)
//     --x-server PID                 the X server to pin beside the programs and to measure
//     --rounds R  --seconds S        CPU: R alternating rounds (default 3) of S seconds (6)
//     --ticks N                      instructions: callgrind over N ticks (default 334: 10 s of
//                                    animation, one direction, which passes every state of the
//                                    cycle once)
//     --frames N                     the rasteriser: callgrind over N frames (default 20)
//     --no-renders                   leave out the drawing times
//   bench_preview --renders          only the drawing times
//   bench_preview --window MODE [--ticks N]
//                                    the window, made by the same loader as the program, with the
//                                    spheres shown (MODE visible) or hidden (MODE hidden); runs
//                                    until killed or, with --ticks, for N ticks of a clock that
//                                    moves exactly 30 ms a tick, bracketed for callgrind
//   bench_preview --frames N --path P
//                                    N frames of the scene at its widest (10 s: width 100, x-scale
//                                    20) on rasteriser path P, bracketed for callgrind
//   bench_preview --screens DIR      PNG screenshots of the window at chosen animation times:
//                                    scene-*.png painted afresh (grab()), window-*.png as the
//                                    window shows them (its backing store, device pixels)
//
// Four programs are measured, each from outside as a process: (a) bench_floor timer, an empty Qt
// window woken every 30 ms; (b) bench_floor image, the same repainting a cached 545x145 image on
// each wake-up; the spheres-hidden baseline, this program's own copy of the window without the
// spheres (the program itself has no switch to hide them); and the real tintalo executable.
//
// Instructions a tick hold still on a busy machine: each program runs once under callgrind, which
// counts a fixed span of ticks after a warm-up (callgrindmarks.h), every thread of the process
// included (Qt's X reader). tintalo's count comes from this program's copy of the window with the
// spheres shown, on a clock that moves 30 ms a tick: the same loader and code, and every run
// passes through the same animation states.
//
// CPU time is what the kernel books to every thread of the process (/proc/PID/task/*/schedstat)
// over S seconds that start once start-up has settled, and the X server's over the same seconds,
// as % of one core. The X server is pinned to one CPU (taskset) and each program runs once pinned
// to the same CPU and once to another: a wake-up that crosses CPUs costs far more on a virtual
// machine, so the placement moves the figures as much as the code does. The programs take turns,
// one at a time, in an order that reverses every round, and each figure is the median of its
// rounds. The machine may be busy: the load average is printed beside the figures.

#include "callgrindmarks.h"
#include "designcamera.h"
#include "rasterizer.h"
#include "tanimationclock.h"
#include "tform1.h"
#include "tshape3d.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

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

// The window, shown and left running, as the program runs it; with `ticks`, only for that many
// ticks of a clock that moves exactly one interval a tick.
int runWindow(const QString &mode, int ticks)
{
    if (ticks > 0) {
        // Read once a tick: every tick steps the animations by 30 ms however slowly callgrind
        // runs us, so every run passes through the same states.
        TAnimationClock::instance()->setTimeSource(
            [] { return g_now += TAnimationClock::IntervalMs / 1000.0; });
    }
    std::unique_ptr<TForm1> form(loadForm<TForm1>());
    if (mode == "hidden") {
        form->Sphere1->setVisible(false);
        form->Sphere2->setVisible(false);
    }
    if (ticks > 0)
        new TickSpan(TAnimationClock::instance(), ticks);
    form->show();
    return QApplication::exec();
}

QString pathName(SoftwareRasterizer::Path path)
{
    return SoftwareRasterizer::pathName(path);
}

// The path of that name, or the portable one where this processor has none of that name.
SoftwareRasterizer::Path pathNamed(const QString &name)
{
    for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths())
        if (pathName(path) == name)
            return path;
    return SoftwareRasterizer::Path::Portable;
}

// `frames` drawings of the preview scene at its widest, as TViewport3D draws it, on `path`.
// Prints the path taken (an unavailable one falls back to the portable path).
int drawFrames(int frames, SoftwareRasterizer::Path path)
{
    std::unique_ptr<TForm1> form = loadFormOnTestClock();
    advance(10); // Sphere1 100 wide, Sphere2 at x-scale 20
    const TViewport3D *viewport = form->Viewport3D1;
    SoftwareRasterizer rasterizer;
    rasterizer.setPath(path);
    const qreal dpr = viewport->devicePixelRatioF();
    rasterizer.resize(QSize(qRound(viewport->width() * dpr), qRound(viewport->height() * dpr)));
    const QMatrix4x4 viewProjection = DesignCamera::viewProjectionMatrix(QSizeF(viewport->size()));
    auto draw = [&] {
        rasterizer.clear(viewport->Color());
        for (const TShape3D *shape : viewport->shapes())
            if (shape->Visible())
                rasterizer.drawMesh(shape->mesh(), viewProjection * shape->modelMatrix(),
                                    shape->drawColor(), shape->isMirrored());
        rasterizer.resolve();
    };
    draw(); // buffers made; the next frame resolves what this one drew, as every later one does
    draw();
    tintaloBenchCountBegin();
    for (int i = 0; i < frames; ++i)
        draw();
    tintaloBenchCountEnd();
    std::printf("%s\n", qPrintable(pathName(rasterizer.path())));
    return 0;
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
        // grab() paints the window afresh into a pixmap of its own; what the window itself
        // shows is its backing store, painted by the update that processEvents() ran, in
        // device pixels.
        QPaintDevice *store = form->backingStore()->paintDevice();
        if (store && store->devType() == QInternal::Image) {
            const QString shown = directory + "/window-" + name + ".png";
            static_cast<QImage *>(store)->save(shown);
            std::printf("%s\n", qPrintable(shown));
        }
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

// ---- Whole-program figures ----------------------------------------------------------------

struct Options
{
    int rounds = 3;
    int seconds = 6;
    int ticks = 334;
    int frames = 20;
    qint64 xServer = 0;
    bool renders = true;
};

struct Program
{
    const char *label;
    QString executable;
    QStringList arguments;   // as it runs for the CPU figures
    QString countExecutable; // what callgrind counts a tick of, with --ticks N added
    QStringList countArguments;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString loadAverage()
{
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

// Nanoseconds on a CPU, all threads of the process together (the threads present now: a thread
// that ended meanwhile takes its time with it, which the programs here do not do once started).
std::optional<qint64> cpuNanoseconds(qint64 pid)
{
    const QString tasks = QString("/proc/%1/task").arg(pid);
    if (!QFileInfo::exists(tasks))
        return std::nullopt;
    qint64 sum = 0;
    for (QDirIterator it(tasks, QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();) {
        QFile schedstat(it.next() + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly))
            sum += schedstat.readAll().split(' ').first().toLongLong();
    }
    return sum;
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

struct Sample
{
    double cpu = 0, xCpu = 0, peakMiB = 0; // % of one core, % of one core, MiB
};

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

// One run of `program` pinned to `cpu`: settles, then measures it and the X server.
std::optional<Sample> measureOnce(const Program &program, int cpu, qint64 xServer, int seconds)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start("taskset",
                  QStringList{"-c", QString::number(cpu), program.executable} + program.arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    const qint64 pid = process.processId(); // taskset runs the program in its own place
    QThread::msleep(2000);
    const std::optional<qint64> before = cpuNanoseconds(pid);
    const std::optional<qint64> xBefore = cpuNanoseconds(xServer);
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(seconds);
    const std::optional<qint64> after = cpuNanoseconds(pid);
    const std::optional<qint64> xAfter = cpuNanoseconds(xServer);
    const double elapsed = double(wall.nsecsElapsed());
    const std::optional<double> peak = peakMiB(pid);
    stop(process);
    if (!before || !after || !xBefore || !xAfter || !peak)
        return std::nullopt;
    return Sample{100.0 * double(*after - *before) / elapsed,
                  100.0 * double(*xAfter - *xBefore) / elapsed, *peak};
}

// What callgrind's dump of the span that the marks bracket holds: the instructions, and the calls
// of Qt's X round trip (QXcbConnection::sync(), which the xcb backing store makes before a paint
// that overwrites shared memory the X server may still be reading).
struct Counts
{
    double instructions = 0;
    double roundTrips = 0;
};

std::optional<Counts> bracketedCounts(const QString &outFile)
{
    // callgrind writes the dump taken at the end mark as outFile.1 (and the rest at exit).
    QFile dump(outFile + ".1");
    if (!dump.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Counts> counts;
    // Function names are given once, with a number that stands for them from then on.
    QByteArray syncId;
    bool callingSync = false;
    double roundTrips = 0;
    for (const QByteArray &line : dump.readAll().split('\n')) {
        if (line.startsWith("fn=") || line.startsWith("cfn=")) {
            // "fn=(12) name" the first time, "fn=(12)" after that.
            const QByteArray rest = line.mid(line.indexOf('=') + 1);
            const QByteArray id = rest.startsWith('(') ? rest.left(rest.indexOf(')') + 1) : rest;
            if (syncId.isEmpty() && line.endsWith(" QXcbConnection::sync()"))
                syncId = id;
            callingSync = line.startsWith("cfn=") && !syncId.isEmpty() && id == syncId;
        } else if (line.startsWith("calls=")) {
            if (callingSync)
                roundTrips += line.mid(6).split(' ').first().toDouble();
            callingSync = false;
        } else if (line.startsWith("summary:") || line.startsWith("totals:")) {
            counts =
                Counts{line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble(), 0};
        }
    }
    if (counts)
        counts->roundTrips = roundTrips;
    return counts;
}

// Runs every job under callgrind side by side (counts do not mind sharing the machine) and
// returns each one's bracketed count, with its standard output.
struct CountJob
{
    QString executable;
    QStringList arguments;
    std::optional<Counts> counts;
    QString output;
};

void runCounts(std::vector<CountJob> &jobs, const QString &directory)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(QString("%1/job%2.log").arg(directory).arg(i));
        process->start(
            "valgrind",
            QStringList{"--tool=callgrind",
                        QString("--callgrind-out-file=%1/job%2.out").arg(directory).arg(i),
                        "--zero-before=tintaloBenchCountBegin",
                        "--dump-before=tintaloBenchCountEnd", jobs[i].executable} +
                jobs[i].arguments);
        processes.push_back(std::move(process));
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        processes[i]->waitForFinished(-1);
        jobs[i].output = QString::fromLocal8Bit(processes[i]->readAllStandardOutput()).trimmed();
        jobs[i].counts = bracketedCounts(QString("%1/job%2.out").arg(directory).arg(i));
        if (!jobs[i].counts)
            std::fprintf(stderr, "callgrind found no count for %s %s (log: %s/job%zu.log)\n",
                         qPrintable(jobs[i].executable), qPrintable(jobs[i].arguments.join(' ')),
                         qPrintable(directory), i);
    }
}

QString figure(std::optional<double> value, const char *format)
{
    return value ? QString::asprintf(format, *value) : QString("–");
}

QString ratio(std::optional<double> value, std::optional<double> floor)
{
    // A floor too small to divide by (the idle window's X server time) gives no ratio.
    if (!value || !floor || *floor < 1e-3)
        return QString("–");
    return QString::asprintf("%.2f", *value / *floor);
}

void wholeProgram(const QString &self, const Options &options)
{
    const QString floor = QStringLiteral(TINTALO_BENCH_FLOOR);
    const QString tintalo = QStringLiteral(TINTALO_EXECUTABLE);
    const std::vector<Program> programs{
        {"(a) empty Qt window, 30 ms timer", floor, {"timer"}, floor, {"timer"}},
        {"(b) (a) + update() of cached 545x145 QImage", floor, {"image"}, floor, {"image"}},
        {"spheres hidden (tintalo's window)",
         self,
         {"--window", "hidden"},
         self,
         {"--window", "hidden"}},
        {"tintalo", tintalo, {}, self, {"--window", "visible"}},
    };
    const std::size_t n = programs.size();

    std::printf("\nload average at the start: %s\n", qPrintable(loadAverage()));
    std::printf("the programs' window images reach the X server %s\n",
                qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")
                    ? "through the socket (QT_XCB_NO_MITSHM is set)"
                    : "through shared memory (MIT-SHM, Qt's default)");

    // Instructions: every program's ticks and the rasteriser's frames on each path, under
    // callgrind side by side.
    QTemporaryDir directory;
    std::vector<CountJob> jobs;
    for (const Program &program : programs)
        jobs.push_back(
            {program.countExecutable,
             program.countArguments + QStringList{"--ticks", QString::number(options.ticks)},
             {},
             {}});
    const std::vector<SoftwareRasterizer::Path> paths = SoftwareRasterizer::availablePaths();
    for (SoftwareRasterizer::Path path : paths)
        jobs.push_back({self,
                        {"--frames", QString::number(options.frames), "--path", pathName(path)},
                        {},
                        {}});
    std::printf("counting instructions under callgrind (%d ticks of each program, %d frames of "
                "each rasteriser path)...\n",
                options.ticks, options.frames);
    std::fflush(stdout);
    runCounts(jobs, directory.path());
    std::vector<std::optional<double>> perTick(n), roundTrips(n);
    for (std::size_t i = 0; i < n; ++i)
        if (jobs[i].counts) {
            perTick[i] = jobs[i].counts->instructions / options.ticks;
            roundTrips[i] = jobs[i].counts->roundTrips / options.ticks;
        }

    // CPU: rounds of every (program, placement), the order reversed every other round.
    const int cpus = QThread::idealThreadCount();
    const int xCpu = 0;
    std::vector<int> placements{xCpu};
    if (cpus > 1)
        placements.push_back(1);
    std::vector<std::vector<std::vector<Sample>>> samples(
        n, std::vector<std::vector<Sample>>(placements.size()));
    const bool measureCpu = options.xServer > 0;
    if (measureCpu) {
        QProcess taskset;
        taskset.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        taskset.setStandardOutputFile(QProcess::nullDevice());
        taskset.start("taskset",
                      {"-a", "-p", "-c", QString::number(xCpu), QString::number(options.xServer)});
        taskset.waitForFinished();
        std::printf("\nCPU: X server (pid %lld) pinned to CPU %d with taskset; each program pinned "
                    "to CPU %d (beside it) and to CPU %d (apart)\n",
                    options.xServer, xCpu, placements.front(), placements.back());
        std::printf("%d alternating rounds of %d s each, one program at a time...\n",
                    options.rounds, options.seconds);
        std::fflush(stdout);
        std::vector<std::pair<std::size_t, std::size_t>> order;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t c = 0; c < placements.size(); ++c)
                order.emplace_back(p, c);
        for (int round = 0; round < options.rounds; ++round) {
            for (const auto &[p, c] : order) {
                if (auto sample =
                        measureOnce(programs[p], placements[c], options.xServer, options.seconds))
                    samples[p][c].push_back(*sample);
                else
                    std::fprintf(stderr, "could not measure %s\n", programs[p].label);
            }
            std::reverse(order.begin(), order.end());
        }
    } else {
        std::printf("\nCPU: not measured; it needs the X server's process id (--x-server PID): run "
                    "bench/preview/run.sh\n");
    }

    auto cpuOf = [&](std::size_t p, std::size_t c, double Sample::*field) -> std::optional<double> {
        if (samples[p][c].empty())
            return std::nullopt;
        std::vector<double> values;
        for (const Sample &s : samples[p][c])
            values.push_back(s.*field);
        return median(values);
    };

    std::printf("\nload average at the end: %s\n", qPrintable(loadAverage()));
    std::printf("\nMedians of %d rounds of %d s (CPU as %% of one core, the program's threads "
                "alone; X: the X server's over the same time); /a, /b: the figure over floor (a)'s "
                "or (b)'s; instructions: callgrind, %d ticks, every thread\n\n",
                int(measureCpu ? options.rounds : 0), options.seconds, options.ticks);
    QString header1 = QString("%1").arg("", -44);
    QString header2 = QString("%1").arg("program", -44);
    for (std::size_t c = 0; c < placements.size(); ++c) {
        header1 +=
            QString("| %1").arg(c == 0 ? QString("beside the X server (CPU %1)").arg(placements[c])
                                       : QString("apart from it (CPU %1)").arg(placements[c]),
                                -37);
        header2 += QString("| %1 %2 %3 %4 %5 ")
                       .arg("CPU %", 6)
                       .arg("/a", 6)
                       .arg("/b", 6)
                       .arg("X %", 6)
                       .arg("X/b", 6);
    }
    header1 += "| callgrind";
    header2 += QString("| %1 %2 %3 %4")
                   .arg("instr/tick", 10)
                   .arg("/a", 7)
                   .arg("/b", 6)
                   .arg("X syncs/tick", 12);
    std::printf("%s\n%s\n", qPrintable(header1), qPrintable(header2));
    for (std::size_t p = 0; p < n; ++p) {
        QString line = QString("%1").arg(programs[p].label, -44);
        for (std::size_t c = 0; c < placements.size(); ++c) {
            const auto cpu = cpuOf(p, c, &Sample::cpu);
            const auto x = cpuOf(p, c, &Sample::xCpu);
            line += QString("| %1 %2 %3 %4 %5 ")
                        .arg(figure(cpu, "%.2f"), 6)
                        .arg(ratio(cpu, cpuOf(0, c, &Sample::cpu)), 6)
                        .arg(ratio(cpu, cpuOf(1, c, &Sample::cpu)), 6)
                        .arg(figure(x, "%.2f"), 6)
                        .arg(ratio(x, cpuOf(1, c, &Sample::xCpu)), 6);
        }
        const auto ipt = perTick[p];
        line += QString("| %1 %2 %3 %4")
                    .arg(ipt ? (*ipt >= 1e6 ? QString::asprintf("%.2f M", *ipt / 1e6)
                                            : QString::asprintf("%.1f k", *ipt / 1e3))
                             : QString("–"),
                         10)
                    .arg(ratio(ipt, perTick[0]), 7)
                    .arg(ratio(ipt, perTick[1]), 6)
                    .arg(figure(roundTrips[p], "%.2f"), 12);
        std::printf("%s\n", qPrintable(line));
    }
    std::printf("  tintalo's instructions are those of its window in bench_preview (same loader "
                "and code) on a clock moving 30 ms a tick; its CPU, the real executable's.\n");

    if (measureCpu) {
        double peak = 0;
        for (const auto &placement : samples[n - 1])
            for (const Sample &s : placement)
                peak = std::max(peak, s.peakMiB);
        std::printf("  tintalo's peak RSS: %.1f MiB (the most of its runs; target under 50 MiB)\n",
                    peak);
        std::printf("\nEvery round's CPU %% (program / X server), in the order run:\n");
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t c = 0; c < placements.size(); ++c) {
                QString line =
                    QString("  %1 CPU %2: ").arg(programs[p].label, -44).arg(placements[c]);
                for (const Sample &s : samples[p][c])
                    line += QString::asprintf(" %.2f/%.2f", s.cpu, s.xCpu);
                std::printf("%s\n", qPrintable(line));
            }
    }

    std::printf("\nThe rasteriser, one frame of the preview at its widest (10 s: width 100, "
                "x-scale 20), callgrind over %d frames:\n",
                options.frames);
    for (std::size_t j = n; j < jobs.size(); ++j) {
        const SoftwareRasterizer::Path asked = paths[j - n];
        if (!jobs[j].counts)
            continue;
        const double perFrame = jobs[j].counts->instructions / options.frames;
        QString note;
        if (jobs[j].output != pathName(asked))
            note = QString("  (under callgrind it took the %1 path)").arg(jobs[j].output);
        else if (asked == paths.back())
            note = "  (the path the program takes here)";
        std::printf("  %-10s %6.2f M instructions  (%s of tintalo's tick, %sx floor (b)'s)%s\n",
                    qPrintable(pathName(asked)), perFrame / 1e6,
                    perTick[n - 1]
                        ? qPrintable(QString::asprintf("%.0f %%", 100 * perFrame / *perTick[n - 1]))
                        : "–",
                    qPrintable(ratio(perFrame, perTick[1])), qPrintable(note));
    }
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
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: bench_preview [--x-server PID] [--rounds R] [--seconds S] [--ticks N]"
                     " [--frames N] [--no-renders]\n"
                     "       bench_preview --renders | --screens DIR\n"
                     "       bench_preview --window visible|hidden [--ticks N]\n"
                     "       bench_preview --frames N --path portable|ssse3|sse4|avx2|neon\n");
        return 2;
    };
    if (args.value(0) == "--window" &&
        (args.size() == 2 || (args.size() == 4 && args[2] == "--ticks"))) {
        QApplication app(argc, argv);
        return runWindow(args[1], args.size() == 4 ? args[3].toInt() : 0);
    }
    if (args.size() == 2 && args[0] == "--screens") {
        QApplication app(argc, argv);
        return takeScreens(args[1]);
    }
    if (args.size() == 4 && args[0] == "--frames" && args[2] == "--path") {
        QApplication app(argc, argv);
        return drawFrames(args[1].toInt(), pathNamed(args[3]));
    }
    if (args == QStringList{"--renders"}) {
        QApplication app(argc, argv);
        renderTimes();
        return 0;
    }

    Options options;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        auto number = [&]() -> qint64 {
            const qint64 value = args.value(++i).toLongLong(&ok);
            ok = ok && value > 0;
            return value;
        };
        if (args[i] == "--x-server")
            options.xServer = number();
        else if (args[i] == "--rounds")
            options.rounds = int(number());
        else if (args[i] == "--seconds")
            options.seconds = int(number());
        else if (args[i] == "--ticks")
            options.ticks = int(number());
        else if (args[i] == "--frames")
            options.frames = int(number());
        else if (args[i] == "--no-renders")
            options.renders = false;
        else
            ok = false;
        if (!ok)
            return usage();
    }

    QApplication app(argc, argv);
    if (options.renders)
        renderTimes();
    wholeProgram(QCoreApplication::applicationFilePath(), options);
    return 0;
}
