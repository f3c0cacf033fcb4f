// TFloatAnimation on the animation clock, driven by a test clock: the values over time, turning
// at the ends, long pauses, the order of steps and start-up.

#include "animationfixture.h"

#include <QtTest>

class TestAnimations : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts on the test clock, whose reading the tests move by hand; advance(total,
    // step) moves it by total in steps of step, and one argument is used where the step size does
    // not matter.
    void init() { m_clock.install(); }
    // Fails if a test leaves an animation registered with the clock, so a test whose animation may
    // still be running must stop it at the end, as onceOnly does.
    void cleanup() { QCOMPARE(TAnimationClock::instance()->animationCount(), 0); }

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

private:
    TestClock m_clock;
};

void TestAnimations::formAnimationsOverTime_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("tick");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("opacity");
    // Halfway from the button's start opacity to 1. The 5, 15 and 25 s rows sit mid-cycle of the
    // 10 s sweep, and 2.5 s is a quarter of the way.
    const double opacityMid = ButtonStartOpacity + (1 - ButtonStartOpacity) / 2;
    // Steps of 1/32 s are a power of two, so every sum of them is exact in a double and the width
    // and x-scale can be compared exactly.
    QTest::newRow("0 s") << 0.0 << 1.0 / 32 << 0.0 << -20.0 << ButtonStartOpacity;
    QTest::newRow("2.5 s") << 2.5 << 1.0 / 32 << 25.0 << -10.0
                           << ButtonStartOpacity + (1 - ButtonStartOpacity) / 4;
    QTest::newRow("5 s") << 5.0 << 1.0 / 32 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("10 s") << 10.0 << 1.0 / 32 << 100.0 << 20.0 << 1.0;
    QTest::newRow("15 s") << 15.0 << 1.0 / 32 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("20 s") << 20.0 << 1.0 / 32 << 0.0 << -20.0 << ButtonStartOpacity;
    QTest::newRow("25 s") << 25.0 << 1.0 / 32 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("30 s") << 30.0 << 1.0 / 32 << 100.0 << 20.0 << 1.0;
    // Other ticks that meet the ends land on the same values: the animations run on measured
    // time, not on the number of ticks.
    QTest::newRow("15 s in 1.25 s ticks") << 15.0 << 1.25 << 50.0 << 0.0 << opacityMid;
    QTest::newRow("20 s in 2.5 s ticks") << 20.0 << 2.5 << 0.0 << -20.0 << ButtonStartOpacity;
}

void TestAnimations::formAnimationsOverTime()
{
    QFETCH(double, seconds);
    QFETCH(double, tick);
    QFETCH(double, width);
    QFETCH(double, scaleX);
    QFETCH(double, opacity);
    FormAnimations form;
    m_clock.advance(seconds, tick);
    QCOMPARE(form.sphere1.Width(), width);
    QCOMPARE(form.sphere2.Scale()->X(), scaleX);
    // The opacity goes through arithmetic on ButtonStartOpacity, which need not be exact, so it
    // gets a tolerance where width and x-scale do not.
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
    QCOMPARE(form.button.Opacity(), ButtonStartOpacity);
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
    // 12 s is 80 going back; 15 s more would pass 0, so it stops at 0, turns forward, and 1 s
    // later reads 10.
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
    m_clock.advance(before);
    // The whole pause arrives as a single tick, as after a stalled event loop.
    m_clock.advance(pause, pause); // one late tick
    QCOMPARE(form.sphere1.Width(), afterPause);
    QCOMPARE(form.animation1->isBackward(), backward);
    m_clock.advance(1);
    QCOMPARE(form.sphere1.Width(), oneSecondLater);
}

void TestAnimations::noStepWithoutElapsedTime()
{
    FormAnimations form;
    m_clock.advance(5);
    QCOMPARE(form.sphere1.Width(), 50.0);
    TAnimationClock::instance()->tick(); // the same reading
    QCOMPARE(form.sphere1.Width(), 50.0);
    m_clock.now -= 1; // a clock that went back
    TAnimationClock::instance()->tick();
    QCOMPARE(form.sphere1.Width(), 50.0);
    // That reading became the previous one; from there time counts again.
    m_clock.now += 1;
    TAnimationClock::instance()->tick();
    // The 1 s counted from the reading that went back adds 10 to the width: 50 becomes 60.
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
    // Loaded writes each start value at once, so the order here is the order the animations
    // started.
    QCOMPARE(log, QStringList({"first", "second"})); // the start values, in start order
    log.clear();
    m_clock.advance(0.25, 0.25);
    // On a tick the animation added last takes its step first.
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
    // Loaded without setEnabled leaves the probe's own value 0.7 untouched.
    QCOMPARE(probe.Opacity(), 0.7);
    a->setEnabled(true);
    QVERIFY(a->isRunning());
    QCOMPARE(probe.Opacity(), 0.25);
    m_clock.advance(0.5);
    // Half of the 1 s duration from 0.25 to 1: 0.25 + 0.75 × 0.5 = 0.625.
    QCOMPARE(probe.Opacity(), 0.625);
    a->setEnabled(false); // stops where it is
    m_clock.advance(0.25);
    QCOMPARE(probe.Opacity(), 0.625);
}

void TestAnimations::onceOnly_data()
{
    QTest::addColumn<bool>("autoReverse");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QList<double>>("values"); // every 0.5 s of a 1 s animation from 0 to 1
    // Six steps of 0.5 s, but the animation stops at 1 after the second step and writes nothing
    // more: three writes in all.
    QTest::newRow("once") << false << false << QList<double>{0, 0.5, 1};
    QTest::newRow("there and back") << true << false << QList<double>{0, 0.5, 1, 0.5, 0};
    // At 1 the loop starts over with no excess, so 0 is not written again; the next step gives
    // 0.5. That is the start value plus one write for each of the six steps.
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
    // Each step is its own tick of 0.5 s, so each tick writes at most one value.
    for (int i = 0; i < 6; ++i)
        m_clock.advance(0.5, 0.5);
    QCOMPARE(probe.writes, values);
    QCOMPARE(a->isRunning(), loop);
    // A looping animation is still registered here and would fail cleanup.
    a->stop();
}

QTEST_MAIN(TestAnimations)
#include "tst_animations.moc"
