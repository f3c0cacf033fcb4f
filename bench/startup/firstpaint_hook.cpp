// Linked into a copy of a program so that it ends once its first frame is painted and flushed:
// what it does up to its first frame and nothing after (see bench/run.sh). The hook runs when the
// application object is made. When the launcher gives its launch time (TINTALO_BENCH_T0_NS,
// CLOCK_MONOTONIC nanoseconds), the hook prints the milliseconds from launch to the flushed frame.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
void NoteAndExit()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char *t0 = std::getenv("TINTALO_BENCH_T0_NS")) {
        const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec - std::atoll(t0);
        std::printf("%.3f\n", double(ns) / 1e6);
        std::fflush(stdout);
    }
    std::_Exit(0); // no teardown: destroying the font database costs as much as building it
}

class QuitAfterFirstFrame : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow()) {
                // The children are painted and the frame flushed in the same update request;
                // the loop takes the timer after that.
                m_painted = true;
                QTimer::singleShot(0, qApp, &NoteAndExit);
            }
        }
        return false;
    }

private:
    bool m_painted = false;
};

void InstallFirstFrameHook()
{
    qApp->installEventFilter(new QuitAfterFirstFrame);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstFrameHook)
