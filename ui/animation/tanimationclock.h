#pragma once

// The animation room: the process-wide animation clock and what it steps (AbstractAnimation),
// with the one animation the form uses, TFloatAnimation. An animation reaches its target only
// through the property system (propertypath.h), so the room uses the form room and Qt Core and
// nothing of the controls or the scene.

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// What the clock steps: an object that moves on by the seconds it is given. It takes itself off
// the clock when it stops or is destroyed.
class AbstractAnimation : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Advances by `elapsed` seconds (> 0), writing what it animates.
    virtual void step(double elapsed) = 0;

    // Advances exactly as step() does, but may leave what it animates unwritten: the clock calls
    // step() again before anything is shown. An animation that stops here must still leave its
    // target as step() would have. The clock replays a hidden stretch this way (see below).
    virtual void skip(double elapsed) { step(elapsed); }
};

// The one animation clock of the process, created when the first animation starts and living as
// long as the application object. Every 30 ms (the toolkit's 30 frames a second) a timer on the
// main thread reads a monotonic clock and hands the time elapsed since the previous reading to
// every running animation, the last added first: animations advance by measured time, however
// late a tick comes, and the timer keeps running inside a modal message box's event loop. While
// the window is not seen the clock is suspended and wakes nothing. Tests replace the time source
// and call tick() themselves.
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

    void add(AbstractAnimation *animation); // once; a second add is ignored
    void remove(AbstractAnimation *animation);
    bool contains(const AbstractAnimation *animation) const;
    int animationCount() const;

    // Takes a new reading at once, so the next tick measures from now on the new source. An
    // empty function restores the system's monotonic clock.
    void setTimeSource(TimeSource source);

    // One clock event: reads the time and steps the running animations by the elapsed time
    // (nothing happens when it is not positive, nor while suspended). Never throws: an exception
    // from a step or the time source goes to the application's error display (handlerguard.h)
    // and the clock goes on with the other animations. While that display is open the clock does
    // not step, so a step that fails on every tick cannot stack one display over another; the
    // next tick after it measures the whole time.
    void tick() noexcept;

    // Suspends the clock (its timer stops and tick() does nothing), or resumes it, replaying
    // before it returns the ticks an undisturbed timer would have made meanwhile: readings of the
    // last reading before the suspension plus 0.030 s, plus 0.030 s again and so on (each sum
    // rounded as a double), up to the last one not after the reading taken now, each animation
    // stepped by the difference of successive readings. The rest is left to the next tick. So
    // with a time source that moves 0.030 s a tick (the tests'), a suspended and resumed clock
    // leaves every animation bit for bit where an unstopped one would. All but the last replayed
    // tick use skip(), so a long absence costs arithmetic, not writes and repaints; errors go
    // where a tick's go. Setting the state it already has does nothing. Never throws.
    void setSuspended(bool suspended) noexcept;
    bool isSuspended() const { return m_suspended; }
    // Whether the 30 ms timer is running: animations run and the clock is not suspended.
    bool isTimerActive() const { return m_timer.isActive(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    explicit TAnimationClock(QObject *parent);
    double now() const;
    void updateTimer();

    void advance();
    void catchUp();

    QList<QPointer<AbstractAnimation>> m_animations;
    TimeSource m_timeSource;
    double m_lastReading = 0;
    bool m_ticking = false;
    bool m_suspended = false;
    QBasicTimer m_timer;
};
