// Linked into a copy of a program (as firstpaint_hook.cpp is) so that it notes, natively and
// without a tool in between, when each step of its start is reached: the time since launch, the
// main thread's CPU time and its page faults so far. It ends the program once its first frame
// is flushed and appends the notes to the file named by TINTALO_BENCH_PHASES. The launch time
// comes from the launcher (TINTALO_BENCH_T0_NS, CLOCK_MONOTONIC in nanoseconds), which takes it
// just before it starts the program. See phases.sh.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
struct Note
{
    const char *step;
    long long wallNs;
    long long cpuNs;
    long faults;
};

std::array<Note, 8> g_notes;
std::size_t g_count = 0;

long long Now(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

long ThreadFaults()
{
    rusage usage{};
#ifdef RUSAGE_THREAD
    getrusage(RUSAGE_THREAD, &usage);
#else
    getrusage(RUSAGE_SELF, &usage);
#endif
    return usage.ru_minflt + usage.ru_majflt;
}

double Milliseconds(long long nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

double Milliseconds(const timeval &time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// Main thread only: the steps are all its own.
void Mark(const char *step)
{
    if (g_count < g_notes.size())
        g_notes[g_count++] = {step, Now(CLOCK_MONOTONIC), Now(CLOCK_THREAD_CPUTIME_ID),
                              ThreadFaults()};
}

void WriteAndExit()
{
    Mark("frame flushed");
    rusage process{};
    getrusage(RUSAGE_SELF, &process);
    const char *t0 = std::getenv("TINTALO_BENCH_T0_NS");
    const long long launch = t0 ? std::atoll(t0) : g_notes[0].wallNs;
    if (const char *path = std::getenv("TINTALO_BENCH_PHASES")) {
        if (FILE *file = std::fopen(path, "a")) {
            for (std::size_t i = 0; i < g_count; ++i)
                std::fprintf(file, "%s\t%.3f\t%.3f\t%ld\n", g_notes[i].step,
                             Milliseconds(g_notes[i].wallNs - launch),
                             Milliseconds(g_notes[i].cpuNs), g_notes[i].faults);
            std::fprintf(file, "all threads\t%.3f\t%.3f\t%ld\n", Milliseconds(process.ru_utime),
                         Milliseconds(process.ru_stime), process.ru_minflt + process.ru_majflt);
            std::fclose(file);
        }
    }
    // As in firstpaint_hook.cpp: no teardown.
    std::_Exit(0);
}

class PhaseNotes : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow())
            return false;
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            Mark("window shown");
        } else if (event->type() == QEvent::UpdateRequest && !m_requested) {
            m_requested = true;
            Mark("first update request");
        } else if (event->type() == QEvent::Paint && !m_painted) {
            // The backing store is ready and the frame's painting starts here; the children are
            // painted and the frame flushed before the loop takes the timer.
            m_painted = true;
            Mark("window paint event");
            QTimer::singleShot(0, qApp, &WriteAndExit);
        }
        return false;
    }

private:
    bool m_shown = false;
    bool m_requested = false;
    bool m_painted = false;
};

// Made among the program's static objects: once the dynamic linker has loaded and relocated the
// program and its libraries.
struct LoadedMark
{
    LoadedMark() { Mark("libraries loaded"); }
} g_loaded;

void InstallPhaseNotes()
{
    Mark("application object made");
    qApp->installEventFilter(new PhaseNotes(qApp));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallPhaseNotes)
