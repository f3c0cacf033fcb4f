#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class TFloatAnimation;

// The one animation clock of the process. It is created when the first animation starts and
// lives as long as the application object.
//
// Every 30 ms (the toolkit's 30 frames a second) a timer on the main thread reads a monotonic
// clock, and hands the time elapsed since the previous reading to every running animation, the
// last added first. An animation therefore advances by measured time, however late the tick
// comes: a tick delayed by a long handler or a blocked window moves the animations by the whole
// delay at once. The timer keeps running inside a modal message box's event loop.
//
// Tests replace the time source and call tick() themselves.
class TAnimationClock : public QObject
{
    Q_OBJECT

public:
    // Seconds on a clock that never goes backwards.
    using TimeSource = std::function<double()>;

    static constexpr int IntervalMs = 30;

    // The clock, created (and its first reading taken) on the first call.
    static TAnimationClock *instance();
    // The clock if it exists, without creating it.
    static TAnimationClock *existingInstance();

    void add(TFloatAnimation *animation); // once; a second add is ignored
    void remove(TFloatAnimation *animation);
    bool contains(const TFloatAnimation *animation) const;
    int animationCount() const;

    // Takes a new reading at once, so the next tick measures from now on the new source. An
    // empty function restores the system's monotonic clock.
    void setTimeSource(TimeSource source);

    // One clock event: reads the time and steps the running animations by the elapsed time
    // (nothing happens when it is not positive). An exception that escapes a step ends that
    // step only: it must never travel into the timer machinery that called us.
    void tick();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    explicit TAnimationClock(QObject *parent);
    double now() const;
    void updateTimer();

    QList<QPointer<TFloatAnimation>> m_animations;
    TimeSource m_timeSource;
    double m_lastReading = 0;
    QBasicTimer m_timer;
};
