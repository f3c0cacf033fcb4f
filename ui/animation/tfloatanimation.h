#pragma once

#include "propertypath.h"
#include "tanimationclock.h"
#include "tform.h"

#include <QString>

// Drives one floating-point property of its parent object from StartValue to StopValue over
// Duration seconds, linearly, stepped by the process-wide TAnimationClock.
//
// The property is named by a path from the parent ("Width", "Scale.X", "Opacity"; see
// propertypath.h) and written through its own setter, so the target redraws itself. An animation
// whose Enabled is set starts when the form has been loaded (Loaded()), or at once when Enabled
// is set later; it writes its start value immediately, so the first frame already shows it.
//
// A step with elapsed time e: the time moves by e in the current direction; at or past
// Duration it stops at Duration and, with AutoReverse, turns backwards; at or below 0 it stops
// at 0 and turns forwards. The part of e that runs past an end is dropped, not carried into the
// other direction, so after a long pause the animation sits at the end value and turns. Without
// Loop the animation stops at the end of its run (forward, or forward and back with
// AutoReverse); with Loop and no AutoReverse it starts over from its start value.
class TFloatAnimation : public AbstractAnimation, public FormComponent
{
    Q_OBJECT
    Q_PROPERTY(QString PropertyName READ PropertyName WRITE setPropertyName)
    Q_PROPERTY(double StartValue READ StartValue WRITE setStartValue)
    Q_PROPERTY(double StopValue READ StopValue WRITE setStopValue)
    Q_PROPERTY(double Duration READ Duration WRITE setDuration)
    Q_PROPERTY(double Delay READ Delay WRITE setDelay)
    Q_PROPERTY(bool AutoReverse READ AutoReverse WRITE setAutoReverse)
    Q_PROPERTY(bool Loop READ Loop WRITE setLoop)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool Inverse READ Inverse WRITE setInverse)
    Q_PROPERTY(bool StartFromCurrent READ StartFromCurrent WRITE setStartFromCurrent)

public:
    explicit TFloatAnimation(QObject *parent = nullptr);
    ~TFloatAnimation() override;

    QString PropertyName() const { return m_propertyName; }
    void setPropertyName(const QString &name) { m_propertyName = name; }
    double StartValue() const { return m_startValue; }
    void setStartValue(double value) { m_startValue = value; }
    double StopValue() const { return m_stopValue; }
    void setStopValue(double value) { m_stopValue = value; }
    // Seconds for one direction; a negative or NaN value counts as 0 (the end value at once).
    double Duration() const { return m_duration; }
    void setDuration(double seconds);
    // Seconds between the start and the first movement; the start value is written only then.
    double Delay() const { return m_delay; }
    void setDelay(double seconds);
    bool AutoReverse() const { return m_autoReverse; }
    void setAutoReverse(bool on) { m_autoReverse = on; }
    bool Loop() const { return m_loop; }
    void setLoop(bool on) { m_loop = on; }
    // Runs from StopValue to StartValue instead.
    bool Inverse() const { return m_inverse; }
    void setInverse(bool on) { m_inverse = on; }
    // Takes the target's value at the start as the start value.
    bool StartFromCurrent() const { return m_startFromCurrent; }
    void setStartFromCurrent(bool on) { m_startFromCurrent = on; }
    // Before Loaded() this only records the wish; afterwards it starts or stops the animation.
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Called once the whole form definition has been loaded.
    void Loaded() override;

    // Resolves the target and runs from time 0 (a target that cannot be resolved leaves the
    // animation stopped); stop() leaves the target at its current value.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    double currentTime() const { return m_time; }
    bool isBackward() const { return m_backward; }

    // Advances by `elapsed` seconds (called by the clock). skip() leaves the target unwritten
    // unless the run ends there.
    void step(double elapsed) override;
    void skip(double elapsed) override;

private:
    void advance(double elapsed, bool write);
    void writeValue();

    QString m_propertyName;
    double m_startValue = 0;
    double m_stopValue = 0;
    double m_duration = 0.2;
    double m_delay = 0;
    bool m_autoReverse = false;
    bool m_loop = false;
    bool m_enabled = false;
    bool m_inverse = false;
    bool m_startFromCurrent = false;

    bool m_loaded = false;
    bool m_running = false;
    bool m_backward = false;
    double m_time = 0;
    double m_delayLeft = 0;
    double m_from = 0; // the start value of this run (StartFromCurrent may replace StartValue)
    PropertyTarget m_target;
};
