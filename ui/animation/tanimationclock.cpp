#include "tanimationclock.h"

#include "handlerguard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimerEvent>

namespace {

double monotonicSeconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // The system's millisecond clock, as the animations are specified on.
    return double(clock.elapsed()) / 1000.0;
}

QPointer<TAnimationClock> &theClock()
{
    static QPointer<TAnimationClock> clock;
    return clock;
}

} // namespace

TAnimationClock::TAnimationClock(QObject *parent) : QObject(parent)
{
    m_lastReading = now();
}

TAnimationClock *TAnimationClock::instance()
{
    QPointer<TAnimationClock> &clock = theClock();
    // Owned by the application object, so the timer goes away before the event dispatcher.
    if (!clock)
        clock = new TAnimationClock(QCoreApplication::instance());
    return clock;
}

TAnimationClock *TAnimationClock::existingInstance()
{
    return theClock();
}

void TAnimationClock::add(AbstractAnimation *animation)
{
    if (!animation || contains(animation))
        return;
    if (m_animations.isEmpty() && !m_timer.isActive()) {
        // The timer stood still while nothing ran; the first tick must not count that pause.
        m_lastReading = now();
    }
    m_animations.append(animation);
    updateTimer();
}

void TAnimationClock::remove(AbstractAnimation *animation)
{
    m_animations.removeAll(animation);
    updateTimer();
}

bool TAnimationClock::contains(const AbstractAnimation *animation) const
{
    return m_animations.contains(animation);
}

int TAnimationClock::animationCount() const
{
    int count = 0;
    for (const auto &a : m_animations)
        count += a ? 1 : 0;
    return count;
}

void TAnimationClock::setTimeSource(TimeSource source)
{
    m_timeSource = std::move(source);
    m_lastReading = now();
}

void TAnimationClock::tick() noexcept
{
    // A tick that comes while an error of this clock is on display (its box runs an event loop)
    // does nothing.
    if (m_ticking || m_suspended)
        return;
    m_ticking = true;
    runHandler([this] { advance(); });
    m_ticking = false;
    m_animations.removeAll(nullptr);
    updateTimer();
}

void TAnimationClock::setSuspended(bool suspended) noexcept
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    // The last tick's reading stays: the replay on resumption starts from it. Resumed while one
    // of this clock's errors is on display, it replays nothing: nothing steps until the display
    // is closed, as with a clock that never stopped, and the next tick measures the whole time.
    if (!suspended && !m_ticking) {
        m_ticking = true;
        runHandler([this] { catchUp(); });
        m_ticking = false;
        m_animations.removeAll(nullptr);
    }
    updateTimer();
}

void TAnimationClock::catchUp()
{
    constexpr double interval = IntervalMs / 1000.0;
    const double reading = now();
    double last = m_lastReading;
    double next = last + interval;
    const QList<QPointer<AbstractAnimation>> animations = m_animations;
    // An error display opened by a replayed step runs an event loop in which the window may be
    // hidden again; the replay ends there and the next resumption goes on from where it stopped.
    while (next <= reading && !m_suspended) {
        const double elapsed = next - last;
        const bool lastTick = !(next + interval <= reading);
        for (auto it = animations.crbegin(); it != animations.crend(); ++it) {
            if (!*it)
                continue;
            if (lastTick)
                runHandler([&] { (*it)->step(elapsed); });
            else
                runHandler([&] { (*it)->skip(elapsed); });
        }
        last = next;
        m_lastReading = last;
        next = last + interval;
    }
}

void TAnimationClock::advance()
{
    const double reading = now();
    const double elapsed = reading - m_lastReading;
    m_lastReading = reading;
    if (!(elapsed > 0))
        return;
    // A step may start or stop animations; walk a copy, and skip any deleted meanwhile.
    const QList<QPointer<AbstractAnimation>> animations = m_animations;
    for (auto it = animations.crbegin(); it != animations.crend(); ++it)
        if (*it)
            runHandler([&] { (*it)->step(elapsed); });
}

void TAnimationClock::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        tick();
    else
        QObject::timerEvent(event);
}

double TAnimationClock::now() const
{
    return m_timeSource ? m_timeSource() : monotonicSeconds();
}

void TAnimationClock::updateTimer()
{
    // Stop waking up when nothing runs (after the window has gone, for instance) or nothing is
    // seen.
    if (m_animations.isEmpty() || m_suspended)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start(IntervalMs, Qt::CoarseTimer, this);
}
