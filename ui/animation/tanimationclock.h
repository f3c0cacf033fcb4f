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
};

// The one animation clock of the process. It is created when the first animation starts and
// lives as long as the application object.
//
// Every 30 ms (the toolkit's 30 frames a second) a timer on the main thread reads a monotonic
// clock, and hands the time elapsed since the previous reading to every running animation, the
// last added first. An animation therefore advances by measured time, however late the tick
// comes: a tick delayed by a long handler or a blocked window moves the animations by the whole
// delay at once. The timer keeps running inside a modal message box's event loop.
//
// An exception that escapes a step, or the time source, is handled as every other error of the
// window's event handling is: handed to the application's error display (handlerguard.h), and
// the clock goes on with the other animations. While that display is open the clock does not
// step (its timer keeps firing inside the display's event loop), so a step that fails on every
// tick cannot stack up one display over another; the next tick after it measures the whole time.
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

    void add(AbstractAnimation *animation); // once; a second add is ignored
    void remove(AbstractAnimation *animation);
    bool contains(const AbstractAnimation *animation) const;
    int animationCount() const;

    // Takes a new reading at once, so the next tick measures from now on the new source. An
    // empty function restores the system's monotonic clock.
    void setTimeSource(TimeSource source);

    // One clock event: reads the time and steps the running animations by the elapsed time
    // (nothing happens when it is not positive). Never throws; see above for errors.
    void tick() noexcept;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    explicit TAnimationClock(QObject *parent);
    double now() const;
    void updateTimer();

    void advance();

    QList<QPointer<AbstractAnimation>> m_animations;
    TimeSource m_timeSource;
    double m_lastReading = 0;
    bool m_ticking = false;
    QBasicTimer m_timer;
};
