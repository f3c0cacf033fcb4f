// The preview's cost: the running program beside the floors any Qt program of its kind pays
// (instructions a tick, CPU, peak memory), and one frame of the rasteriser on each path; see
// docs/performance.md.
//
//   bench_preview [--x-server PID] [--rounds R] [--seconds S] [--ticks N] [--frames N]
//       the whole set (bench/run.sh preview gives it the X server's pid, which CPU needs):
//       callgrind over N ticks (334, one direction of the animation) of each program and N
//       frames (20) of the rasteriser; CPU in R rounds (3) of S seconds (6)
//   bench_preview --window visible|hidden | --floor timer|image [--ticks N]    one program
//   bench_preview --frames N --path P | --screens DIR      the rasteriser alone; PNGs (modes.h)
//
// CPU is what the kernel books to all the process's threads (/proc/PID/task/*/schedstat) once
// start-up has settled, and the X server's over the same time, the server pinned to CPU 0 and
// each program run beside it and on CPU 1; the programs take turns, medians of the rounds.

#include "benchtools.h"
#include "modes.h"
#include "rasterizer.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Options
{
    qint64 rounds = 3, seconds = 6, ticks = 334, frames = 20, xServer = 0;
};

struct Program
{
    const char *label;
    QStringList mode; // what callgrind counts, with --ticks N added; the CPU figures run it too,
    bool real;        // or, for tintalo, the real executable
};

QString loadAverage()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? QString(file.readAll()).section(' ', 0, 2) : "?";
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

struct Sample
{
    double cpu = 0, xCpu = 0, peakMiB = 0; // % of one core, % of one core, MiB
};

// One run of `program` pinned to `cpu`: settles, then measures it and the X server.
std::optional<Sample> measureOnce(const Program &program, int cpu, const Options &options)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const QStringList self{QCoreApplication::applicationFilePath()};
    process.start("taskset",
                  QStringList{"-c", QString::number(cpu)} +
                      (program.real ? QStringList{TINTALO_EXECUTABLE} : self + program.mode));
    if (!process.waitForStarted())
        return std::nullopt;
    const qint64 pid = process.processId(); // taskset runs the program in its own place
    QThread::msleep(2000);
    const std::optional<qint64> before = cpuNanoseconds(pid);
    const std::optional<qint64> xBefore = cpuNanoseconds(options.xServer);
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(options.seconds);
    const std::optional<qint64> after = cpuNanoseconds(pid);
    const std::optional<qint64> xAfter = cpuNanoseconds(options.xServer);
    const double elapsed = double(wall.nsecsElapsed());
    const std::optional<double> peak = statusMiB(pid, "VmHWM");
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
    if (!before || !after || !xBefore || !xAfter || !peak)
        return std::nullopt;
    return Sample{100.0 * double(*after - *before) / elapsed,
                  100.0 * double(*xAfter - *xBefore) / elapsed, *peak};
}

// This program with `arguments` under callgrind: the count of the span the marks bracket, its
// standard output.
struct CountJob
{
    QStringList arguments;
    std::optional<double> count = {};
    QString output = {};
};

// Side by side: counts do not mind sharing the machine.
void runCounts(std::vector<CountJob> &jobs, const QString &directory)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes[i]->setStandardErrorFile(QString("%1/job%2.log").arg(directory).arg(i));
        processes[i]->start(
            "valgrind",
            QStringList{"--tool=callgrind",
                        QString("--callgrind-out-file=%1/job%2.out").arg(directory).arg(i),
                        "--zero-before=tintaloBenchCountBegin",
                        "--dump-before=tintaloBenchCountEnd",
                        QCoreApplication::applicationFilePath()} +
                jobs[i].arguments);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        processes[i]->waitForFinished(-1);
        jobs[i].output = QString::fromLocal8Bit(processes[i]->readAllStandardOutput()).trimmed();
        // The dump taken at the end mark is the first (.1); the rest is dumped at exit.
        QFile dump(QString("%1/job%2.out.1").arg(directory).arg(i));
        if (dump.open(QIODevice::ReadOnly))
            for (const QByteArray &line : dump.readAll().split('\n'))
                if (line.startsWith("summary:") || line.startsWith("totals:"))
                    jobs[i].count =
                        line.mid(line.indexOf(':') + 1).trimmed().split(' ')[0].toDouble();
        if (!jobs[i].count)
            std::fprintf(stderr, "callgrind found no count for %s (log: %s/job%zu.log)\n",
                         qPrintable(jobs[i].arguments.join(' ')), qPrintable(directory), i);
    }
}

QString figure(std::optional<double> value, const char *format)
{
    return value ? QString::asprintf(format, *value) : QString("–");
}

void wholeProgram(const Options &options)
{
    const std::vector<Program> programs{
        {"(a) empty Qt window, 30 ms timer", {"--floor", "timer"}, false},
        {"(b) (a) + cached 545x145 image repaint", {"--floor", "image"}, false},
        {"spheres hidden (tintalo's window)", {"--window", "hidden"}, false},
        {"tintalo", {"--window", "visible"}, true},
    };
    const std::size_t n = programs.size();
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));

    // Instructions: every program's ticks and the rasteriser's frames on each path.
    QTemporaryDir directory;
    std::vector<CountJob> jobs;
    for (const Program &program : programs)
        jobs.push_back({program.mode + QStringList{"--ticks", QString::number(options.ticks)}});
    const std::vector<SoftwareRasterizer::Path> paths = SoftwareRasterizer::availablePaths();
    for (SoftwareRasterizer::Path path : paths)
        jobs.push_back({{"--frames", QString::number(options.frames), "--path",
                         SoftwareRasterizer::pathName(path)}});
    std::printf("counting instructions under callgrind (%lld ticks of each program, %lld frames "
                "of each rasteriser path)...\n",
                options.ticks, options.frames);
    std::fflush(stdout);
    runCounts(jobs, directory.path());

    // CPU: rounds of every (program, CPU), the order reversed every round. The X server is on
    // CPU 0; each program runs there (beside it) and on CPU 1 (apart).
    const std::vector<int> cpus =
        QThread::idealThreadCount() > 1 ? std::vector{0, 1} : std::vector{0};
    std::vector<std::vector<std::vector<Sample>>> samples(
        n, std::vector<std::vector<Sample>>(cpus.size()));
    if (options.xServer > 0) {
        QProcess::execute("taskset", {"-a", "-p", "-c", "0", QString::number(options.xServer)});
        std::printf("%lld alternating rounds of %lld s each, one program at a time...\n",
                    options.rounds, options.seconds);
        std::fflush(stdout);
        std::vector<std::pair<std::size_t, std::size_t>> order;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t c = 0; c < cpus.size(); ++c)
                order.emplace_back(p, c);
        for (int round = 0; round < options.rounds; ++round) {
            for (const auto &[p, c] : order) {
                if (auto sample = measureOnce(programs[p], cpus[c], options))
                    samples[p][c].push_back(*sample);
                else
                    std::fprintf(stderr, "could not measure %s\n", programs[p].label);
            }
            std::reverse(order.begin(), order.end());
        }
    } else {
        std::printf("CPU: not measured; it needs the X server's process id (--x-server PID): run "
                    "bench/run.sh preview\n");
    }
    auto cpuOf = [&](std::size_t p, std::size_t c, double Sample::*field) -> std::optional<double> {
        if (c >= cpus.size() || samples[p][c].empty())
            return std::nullopt;
        std::vector<double> values;
        for (const Sample &s : samples[p][c])
            values.push_back(s.*field);
        return median(values);
    };

    std::printf("load average at the end: %s\n\n", qPrintable(loadAverage()));
    std::printf("CPU: %% of one core, median of the rounds, the program / the X server; "
                "instructions: every thread, a tick\n");
    std::printf("%-40s | %-15s | %-15s | %s\n", "program", "beside X (CPU 0)", "apart (CPU 1)",
                "instr/tick");
    for (std::size_t p = 0; p < n; ++p) {
        QString cells;
        for (std::size_t c = 0; c < 2; ++c)
            cells += QString("| %1 / %2 ")
                         .arg(figure(cpuOf(p, c, &Sample::cpu), "%.2f"), 6)
                         .arg(figure(cpuOf(p, c, &Sample::xCpu), "%.2f"), 6);
        const double count = jobs[p].count.value_or(0) / double(options.ticks);
        std::printf("%-40s %s| %10s\n", programs[p].label, qPrintable(cells),
                    qPrintable(!count         ? "–"
                               : count >= 1e6 ? QString::asprintf("%.2f M", count / 1e6)
                                              : QString::asprintf("%.1f k", count / 1e3)));
    }
    double peak = 0;
    for (const auto &placement : samples[n - 1])
        for (const Sample &s : placement)
            peak = std::max(peak, s.peakMiB);
    std::printf("tintalo's instructions are its window's here, on a clock moving 30 ms a tick; its "
                "CPU and peak RSS (%.1f MiB, target under 50) the real program's.\n",
                peak);

    std::printf("\nThe rasteriser, one frame at the widest state, callgrind over %lld frames:\n",
                options.frames);
    for (std::size_t j = n; j < jobs.size(); ++j) {
        const QString asked = SoftwareRasterizer::pathName(paths[j - n]);
        if (jobs[j].count)
            std::printf("  %-10s %6.2f M instructions%s\n", qPrintable(asked),
                        *jobs[j].count / double(options.frames) / 1e6,
                        jobs[j].output != asked
                            ? qPrintable(" (it took the " + jobs[j].output + " path)")
                        : j + 1 == jobs.size() ? " (the path the program takes here)"
                                               : "");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int ticks = args.size() == 4 && args[2] == "--ticks" ? args[3].toInt() : 0;
    if ((args.size() == 2 || ticks > 0) && args[0] == "--window")
        return runWindow(args[1], ticks);
    if ((args.size() == 2 || ticks > 0) && args[0] == "--floor")
        return runFloor(args[1], ticks);
    if (args.size() == 2 && args[0] == "--screens")
        return takeScreens(args[1]);
    if (args.size() == 4 && args[0] == "--frames" && args[2] == "--path")
        return drawFrames(args[1].toInt(), args[3]);

    Options options;
    const std::map<QString, qint64 *> numbers{{"--x-server", &options.xServer},
                                              {"--rounds", &options.rounds},
                                              {"--seconds", &options.seconds},
                                              {"--ticks", &options.ticks},
                                              {"--frames", &options.frames}};
    for (int i = 0; i < args.size(); i += 2) {
        bool ok = false;
        const qint64 value = args.value(i + 1).toLongLong(&ok);
        if (!numbers.count(args[i]) || !ok || value <= 0) {
            std::fputs("usage: see the top of bench/preview/bench_preview.cpp\n", stderr);
            return 2;
        }
        *numbers.at(args[i]) = value;
    }
    wholeProgram(options);
    return 0;
}
