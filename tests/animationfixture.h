#pragma once

// What the animation tests share: a target that notes its writes, the form's three animations on
// stand-in targets, and a test clock that the animation clock reads instead of the real time.

#include "tanimationclock.h"
#include "tfloatanimation.h"
#include "tsphere.h"

#include <QApplication>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <stdexcept>

// The exit button's stored start opacity: 0.3 as the definition's single-precision value holds it.
inline constexpr double ButtonStartOpacity = 0.300000011920929;

// A target with one animatable value that notes every write.
class Probe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double Opacity READ Opacity WRITE setOpacity)

public:
    explicit Probe(QObject *parent = nullptr) : QObject(parent) {}

    double Opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        if (throwAbove && opacity > *throwAbove)
            throw std::runtime_error("setter failed");
        m_opacity = opacity;
        if (log)
            log->append(objectName());
        writes.append(opacity);
        if (QApplication::activeModalWidget())
            ++writesUnderModalBox;
    }

    QStringList *log = nullptr;
    std::optional<double> throwAbove;
    QList<double> writes;
    int writesUnderModalBox = 0;

private:
    double m_opacity = 0.7;
};

// The three animations as the form definition sets them up, on stand-in targets.
struct FormAnimations
{
    TSphere sphere1;
    TSphere sphere2;
    Probe button;
    TFloatAnimation *animation1 = new TFloatAnimation(&sphere1);
    TFloatAnimation *animation2 = new TFloatAnimation(&sphere2);
    TFloatAnimation *animation3 = new TFloatAnimation(&button);

    FormAnimations()
    {
        sphere1.setWidth(10);
        animation1->setPropertyName("Width");
        animation1->setStopValue(100);
        animation2->setPropertyName("Scale.X");
        animation2->setStartValue(-20);
        animation2->setStopValue(20);
        animation3->setPropertyName("Opacity");
        animation3->setStartValue(ButtonStartOpacity);
        animation3->setStopValue(1);
        for (TFloatAnimation *a : {animation1, animation2, animation3}) {
            a->setDuration(10);
            a->setAutoReverse(true);
            a->setLoop(true);
            a->setEnabled(true);
        }
        for (TFloatAnimation *a : {animation1, animation2, animation3})
            a->Loaded();
    }
};

// The time the animation clock reads, moved on by hand; installed by the suites' init().
class TestClock
{
public:
    void install()
    {
        now = 1000;
        TAnimationClock::instance()->setTimeSource([this] { return now; });
    }

    // Moves on in ticks (1/32 s by default, exact in binary) and lets the clock see each of them.
    void advance(double seconds, double tick = 1.0 / 32)
    {
        for (double done = 0; done < seconds;) {
            const double step = std::min(tick, seconds - done);
            now += step;
            done += step;
            TAnimationClock::instance()->tick();
        }
    }

    // Ticks of exactly 30 ms, as an undisturbed timer would make them.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            now += TAnimationClock::IntervalMs / 1000.0;
            TAnimationClock::instance()->tick();
        }
    }

    double now = 0;
};
