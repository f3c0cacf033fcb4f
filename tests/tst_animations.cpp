// The animation clock and TFloatAnimation, driven by a test clock: the values over time, turning
// at the ends, long pauses, the order of steps, start-up, and what must not break the clock.

#include "handlerguard.h"
#include "tanimationclock.h"
#include "tfloatanimation.h"
#include "tsphere.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <stdexcept>

namespace {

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
        animation3->setStartValue(0.300000011920929);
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

} // namespace

class TestAnimations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formAnimationsOverTime_data();
    void formAnimationsOverTime();
    void startValuesBeforeTheFirstTick();
    void longPause_data();
    void longPause();
    void noStepWithoutElapsedTime();
    void lastAddedStepsFirst();
    void enabledLaterStartsAtOnce();
    void onceOnly_data();
    void onceOnly();
    void unresolvableTarget_data();
    void unresolvableTarget();
    void failingSetterGoesToTheErrorDisplay();
    void deletedAnimationLeavesTheClock();
    void keepsRunningBehindAModalBox();
    void suspendedStretchReplayed_data();
    void suspendedStretchReplayed();
    void failingReplayedStepGoesToTheErrorDisplay();

private:
    void advance(double seconds, double tick = 1.0 / 32);
    void ticks(int count);

    double m_now = 0;
};

void TestAnimations::init()
{
    m_now = 1000;
    TAnimationClock::instance()->setTimeSource([this] { return m_now; });
}

void TestAnimations::cleanup()
{
    QCOMPARE(TAnimationClock::instance()->animationCount(), 0);
}

// Moves the test clock on in ticks (1/32 s by default, exact in binary) and lets the clock see
// each of them.
void TestAnimations::advance(double seconds, double tick)
{
    for (double done = 0; done < seconds;) {
        const double step = std::min(tick, seconds - done);
        m_now += step;
        done += step;
        TAnimationClock::instance()->tick();
    }
}

// Ticks of exactly 30 ms, as an undisturbed timer would make them.
void TestAnimations::ticks(int count)
{
    for (int i = 0; i < count; ++i) {
        m_now += TAnimationClock::IntervalMs / 1000.0;
        TAnimationClock::instance()->tick();
    }
}

void TestAnimations::formAnimationsOverTime_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("tick");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("opacity");
    const double opacityMid = 0.300000011920929 + (1 - 0.300000011920929) / 2;
    QTest::newRow("0 s") << 0.0 << 1.0 / 32 << 0.0 << -20.0 << 0.300000011920929;
    QTest::newRow("2.5 s") << 2.5 << 1.0 / 32 << 25.0 << -10.0
                           << 0.300000011920929 + (1 - 0.300000011920929) / 4;
    QTest::newRow("5 s") << 5.0 << 1.0 / 32 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("10 s") << 10.0 << 1.0 / 32 << 100.0 << 20.0 << 1.0;
    QTest::newRow("15 s") << 15.0 << 1.0 / 32 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("20 s") << 20.0 << 1.0 / 32 << 0.0 << -20.0 << 0.300000011920929;
    QTest::newRow("25 s") << 25.0 << 1.0 / 32 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("30 s") << 30.0 << 1.0 / 32 << 100.0 << 20.0 << 1.0;
    // Other ticks that meet the ends land on the same values: the animations run on measured
    // time, not on the number of ticks.
    QTest::newRow("15 s in 1.25 s ticks") << 15.0 << 1.25 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("20 s in 2.5 s ticks") << 20.0 << 2.5 << 0.0 << -20.0 << 0.300000011920929;
}

void TestAnimations::formAnimationsOverTime()
{
    QFETCH(double, seconds);
    QFETCH(double, tick);
    QFETCH(double, width);
    QFETCH(double, scaleX);
    QFETCH(double, opacity);
    FormAnimations form;
    advance(seconds, tick);
    QCOMPARE(form.sphere1.Width(), width);
    QCOMPARE(form.sphere2.Scale()->X(), scaleX);
    QVERIFY(std::abs(form.button.Opacity() - opacity) < 1e-12);
    // They stay in step.
    QCOMPARE(form.animation1->currentTime(), form.animation3->currentTime());
    QCOMPARE(form.animation1->isBackward(), form.animation2->isBackward());
}

void TestAnimations::startValuesBeforeTheFirstTick()
{
    // The stored width 10, x-scale 1 and opacity 0.7 are overwritten at the start, before
    // any clock event.
    FormAnimations form;
    QCOMPARE(form.sphere1.Width(), 0.0);
    QCOMPARE(form.sphere2.Scale()->X(), -20.0);
    QCOMPARE(form.button.Opacity(), 0.300000011920929);
    QCOMPARE(TAnimationClock::instance()->animationCount(), 3);
    for (TFloatAnimation *a : {form.animation1, form.animation2, form.animation3}) {
        QVERIFY(a->isRunning());
        QCOMPARE(a->currentTime(), 0.0);
        QVERIFY(!a->isBackward());
    }
}

void TestAnimations::longPause_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("pause");
    QTest::addColumn<double>("afterPause");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<double>("oneSecondLater");
    // The excess past an end is dropped: the animation sits at the end value and turns.
    QTest::newRow("past the end") << 8.0 << 7.0 << 100.0 << true << 90.0;
    QTest::newRow("exactly to the end") << 8.0 << 2.0 << 100.0 << true << 90.0;
    QTest::newRow("past the start, backward") << 12.0 << 15.0 << 0.0 << false << 10.0;
    QTest::newRow("many cycles") << 3.0 << 1000.0 << 100.0 << true << 90.0;
    QTest::newRow("within a direction") << 1.0 << 4.0 << 50.0 << false << 60.0;
}

void TestAnimations::longPause()
{
    QFETCH(double, before);
    QFETCH(double, pause);
    QFETCH(double, afterPause);
    QFETCH(bool, backward);
    QFETCH(double, oneSecondLater);
    FormAnimations form;
    advance(before);
    advance(pause, pause); // one late tick
    QCOMPARE(form.sphere1.Width(), afterPause);
    QCOMPARE(form.animation1->isBackward(), backward);
    advance(1);
    QCOMPARE(form.sphere1.Width(), oneSecondLater);
}

void TestAnimations::noStepWithoutElapsedTime()
{
    FormAnimations form;
    advance(5);
    QCOMPARE(form.sphere1.Width(), 50.0);
    TAnimationClock::instance()->tick(); // the same reading
    QCOMPARE(form.sphere1.Width(), 50.0);
    m_now -= 1; // a clock that went back
    TAnimationClock::instance()->tick();
    QCOMPARE(form.sphere1.Width(), 50.0);
    // That reading became the previous one; from there time counts again.
    m_now += 1;
    TAnimationClock::instance()->tick();
    QCOMPARE(form.sphere1.Width(), 60.0);
}

void TestAnimations::lastAddedStepsFirst()
{
    QStringList log;
    Probe first, second;
    first.setObjectName("first");
    second.setObjectName("second");
    first.log = second.log = &log;
    for (Probe *p : {&first, &second}) {
        auto *a = new TFloatAnimation(p);
        a->setPropertyName("Opacity");
        a->setStopValue(1);
        a->setDuration(1);
        a->setEnabled(true);
        a->Loaded();
    }
    QCOMPARE(log, QStringList({"first", "second"})); // the start values, in start order
    log.clear();
    advance(0.25, 0.25);
    QCOMPARE(log, QStringList({"second", "first"}));
}

void TestAnimations::enabledLaterStartsAtOnce()
{
    Probe probe;
    auto *a = new TFloatAnimation(&probe);
    a->setPropertyName("Opacity");
    a->setStartValue(0.25);
    a->setStopValue(1);
    a->setDuration(1);
    a->Loaded(); // not enabled: nothing happens
    QVERIFY(!a->isRunning());
    QCOMPARE(probe.Opacity(), 0.7);
    a->setEnabled(true);
    QVERIFY(a->isRunning());
    QCOMPARE(probe.Opacity(), 0.25);
    advance(0.5);
    QCOMPARE(probe.Opacity(), 0.625);
    a->setEnabled(false); // stops where it is
    advance(0.25);
    QCOMPARE(probe.Opacity(), 0.625);
}

void TestAnimations::onceOnly_data()
{
    QTest::addColumn<bool>("autoReverse");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QList<double>>("values"); // every 0.5 s of a 1 s animation from 0 to 1
    QTest::newRow("once") << false << false << QList<double>{0, 0.5, 1};
    QTest::newRow("there and back") << true << false << QList<double>{0, 0.5, 1, 0.5, 0};
    QTest::newRow("loop") << false << true << QList<double>{0, 0.5, 1, 0.5, 1, 0.5, 1};
}

void TestAnimations::onceOnly()
{
    QFETCH(bool, autoReverse);
    QFETCH(bool, loop);
    QFETCH(QList<double>, values);
    Probe probe;
    auto *a = new TFloatAnimation(&probe);
    a->setPropertyName("Opacity");
    a->setStopValue(1);
    a->setDuration(1);
    a->setAutoReverse(autoReverse);
    a->setLoop(loop);
    a->setEnabled(true);
    a->Loaded();
    for (int i = 0; i < 6; ++i)
        advance(0.5, 0.5);
    QCOMPARE(probe.writes, values);
    QCOMPARE(a->isRunning(), loop);
    a->stop();
}

void TestAnimations::unresolvableTarget_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown") << "Nope";
    QTest::newRow("unknown component") << "Scale.W";
    QTest::newRow("object, not a number") << "Position";
    QTest::newRow("not a floating-point value") << "Visible";
    QTest::newRow("a number inside the path") << "Position.X.Y";
    QTest::newRow("empty name in the path") << "Scale..X";
    QTest::newRow("trailing dot") << "Scale.";
}

void TestAnimations::unresolvableTarget()
{
    QFETCH(QString, path);
    TSphere sphere;
    auto *a = new TFloatAnimation(&sphere);
    a->setPropertyName(path);
    a->setEnabled(true);
    a->Loaded();
    QVERIFY(!a->isRunning());
    QCOMPARE(TAnimationClock::instance()->animationCount(), 0);
    advance(1);
}

// An error of a step is shown as any handler's error is, and the clock goes on.
void TestAnimations::failingSetterGoesToTheErrorDisplay()
{
    QStringList shown;
    bool tickWhileShown = true;
    int nestedSteps = 0;
    const ExceptionHandler previous = setExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            shown.append(QString::fromUtf8(e.what()));
        }
        // The display runs an event loop, in which the clock's timer fires again: that tick
        // must not step, or a step that always fails would open display after display.
        if (!tickWhileShown)
            return;
        const qsizetype before = shown.size();
        m_now += 0.25;
        TAnimationClock::instance()->tick();
        nestedSteps += int(shown.size() - before);
    });
    const auto restore = qScopeGuard([&previous] { setExceptionHandler(previous); });

    Probe failing, working;
    failing.throwAbove = 0.5;
    for (Probe *p : {&failing, &working}) {
        auto *a = new TFloatAnimation(p);
        a->setPropertyName("Opacity");
        a->setStopValue(1);
        a->setDuration(1);
        a->setEnabled(true);
        a->Loaded();
    }
    advance(0.5, 0.25);
    QVERIFY(shown.isEmpty());
    advance(0.25, 0.25); // the third step throws
    QCOMPARE(shown, QStringList{"setter failed"});
    QCOMPARE(nestedSteps, 0);
    QCOMPARE(failing.Opacity(), 0.5);
    // The other animation took its step; the nested tick's quarter second was not stepped.
    QCOMPARE(working.Opacity(), 0.75);
    tickWhileShown = false;

    // A setter that fails at the very start: the loader is not disturbed, the animation runs.
    Probe failingAtStart;
    failingAtStart.throwAbove = -1;
    auto *a = new TFloatAnimation(&failingAtStart);
    a->setPropertyName("Opacity");
    a->setStopValue(1);
    a->setEnabled(true);
    a->Loaded();
    QVERIFY(a->isRunning());
    QVERIFY(failingAtStart.writes.isEmpty());
    QCOMPARE(shown.size(), 2);
}

void TestAnimations::deletedAnimationLeavesTheClock()
{
    FormAnimations form;
    QCOMPARE(TAnimationClock::instance()->animationCount(), 3);
    delete form.animation2;
    QCOMPARE(TAnimationClock::instance()->animationCount(), 2);
    advance(1);
    QCOMPARE(form.sphere1.Width(), 10.0);
    QCOMPARE(form.sphere2.Scale()->X(), -20.0);
}

void TestAnimations::keepsRunningBehindAModalBox()
{
    // On the real clock: the 30 ms timer goes on ticking in the message box's own event loop.
    TAnimationClock::instance()->setTimeSource({});
    Probe probe;
    auto *a = new TFloatAnimation(&probe);
    a->setPropertyName("Opacity");
    a->setStopValue(1);
    a->setDuration(100);
    a->setEnabled(true);
    a->Loaded();
    // The box is closed once the clock has been seen ticking under it, however long the box
    // takes to come up (a loaded machine, an emulator); the deadline only ends a failing test.
    const QDeadlineTimer deadline(20000);
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (box && (probe.writesUnderModalBox >= 3 || deadline.hasExpired()))
            box->close();
    });
    closer.start(30);
    QMessageBox::information(nullptr, "tintalo", "ticking");
    QVERIFY2(probe.writesUnderModalBox >= 3,
             qPrintable(QString::number(probe.writesUnderModalBox)));
    QVERIFY(probe.Opacity() > 0);
    a->stop();
}

void TestAnimations::suspendedStretchReplayed_data()
{
    // A 0.5 s animation from 0 to 1, suspended after 10 ticks (0.3 s) for 40 ticks and a bit
    // (1.21 s): every kind passes an end, or the end of its delay, while nothing is seen.
    QTest::addColumn<bool>("autoReverse");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("writesOnResume");
    QTest::newRow("once, ends while suspended") << false << false << 0.0 << 1;
    QTest::newRow("there and back, ends while suspended") << true << false << 0.0 << 1;
    QTest::newRow("there and back, looping") << true << true << 0.0 << 1;
    QTest::newRow("loop, starts over while suspended") << false << true << 0.0 << 1;
    QTest::newRow("delay ends while suspended") << true << true << 0.6 << 1;
    QTest::newRow("delay outlasts the suspension") << false << false << 2.0 << 0;
}

// The replay on resumption leaves an animation bit for bit where 30 ms ticks would have: the
// same value, time and direction, running or stopped, and the ticks after it agree too. It
// writes the target once, not once a replayed tick.
void TestAnimations::suspendedStretchReplayed()
{
    QFETCH(bool, autoReverse);
    QFETCH(bool, loop);
    QFETCH(double, delay);
    QFETCH(int, writesOnResume);
    struct State
    {
        double value, time;
        bool backward, running;
    };
    TAnimationClock *clock = TAnimationClock::instance();
    const double start = m_now;
    const auto run = [&](bool suspend, QList<State> &states) {
        m_now = start;
        Probe probe;
        auto *a = new TFloatAnimation(&probe);
        a->setPropertyName("Opacity");
        a->setStopValue(1);
        a->setDuration(0.5);
        a->setDelay(delay);
        a->setAutoReverse(autoReverse);
        a->setLoop(loop);
        a->setEnabled(true);
        a->Loaded();
        ticks(10);
        if (suspend) {
            clock->setSuspended(true);
            QVERIFY(clock->isSuspended());
            QVERIFY(!clock->isTimerActive());
            const qsizetype before = probe.writes.size();
            for (int i = 0; i < 40; ++i)
                m_now += TAnimationClock::IntervalMs / 1000.0;
            m_now += 0.01;
            clock->tick(); // suspended: nothing moves
            QCOMPARE(probe.writes.size(), before);
            clock->setSuspended(false);
            QCOMPARE(probe.writes.size() - before, writesOnResume);
            QCOMPARE(clock->isTimerActive(), a->isRunning());
            m_now -= 0.01; // back on the undisturbed timer's readings
        } else {
            ticks(40);
        }
        states.append({probe.Opacity(), a->currentTime(), a->isBackward(), a->isRunning()});
        ticks(1);
        states.append({probe.Opacity(), a->currentTime(), a->isBackward(), a->isRunning()});
        a->stop();
    };
    QList<State> undisturbed, replayed;
    run(false, undisturbed);
    run(true, replayed);
    QCOMPARE(replayed.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(replayed[i].value, undisturbed[i].value);
        QCOMPARE(replayed[i].time, undisturbed[i].time);
        QCOMPARE(replayed[i].backward, undisturbed[i].backward);
        QCOMPARE(replayed[i].running, undisturbed[i].running);
    }
}

void TestAnimations::failingReplayedStepGoesToTheErrorDisplay()
{
    QStringList shown;
    const ExceptionHandler previous = setExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            shown.append(QString::fromUtf8(e.what()));
        }
        // The display's event loop: the clock's timer fires there without stepping.
        m_now += 0.25;
        TAnimationClock::instance()->tick();
    });
    const auto restore = qScopeGuard([&previous] { setExceptionHandler(previous); });

    Probe failing, working;
    failing.throwAbove = 0.5;
    QList<TFloatAnimation *> animations;
    for (Probe *p : {&failing, &working}) {
        auto *a = new TFloatAnimation(p);
        a->setPropertyName("Opacity");
        a->setStopValue(1);
        a->setDuration(3);
        a->setEnabled(true);
        a->Loaded();
        animations.append(a);
    }
    TAnimationClock *clock = TAnimationClock::instance();
    clock->setSuspended(true);
    ticks(60); // 1.8 s
    clock->setSuspended(false);
    QCOMPARE(shown, QStringList{"setter failed"});
    QCOMPARE(failing.Opacity(), 0.0); // as written at the start
    QCOMPARE(working.Opacity(), animations[1]->currentTime() / 3);
    QVERIFY(std::abs(working.Opacity() - 0.6) < 1e-9);
    QVERIFY(clock->isTimerActive());
    // The clock goes on from the last replayed reading; the display's quarter second counts.
    const double before = animations[1]->currentTime();
    ticks(1);
    QVERIFY(std::abs(animations[1]->currentTime() - before - 0.28) < 1e-9);
    QCOMPARE(shown.size(), 2); // the failing one, still over 0.5
    for (TFloatAnimation *a : animations)
        a->stop();
}

QTEST_MAIN(TestAnimations)
#include "tst_animations.moc"
