// What must not break the animation clock, driven by a test clock: targets that cannot be found,
// setters that fail, animations deleted while running, a modal box, and a suspension replayed.

#include "animationfixture.h"
#include "handlerguard.h"

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestAnimationClock : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_clock.install(); }
    void cleanup() { QCOMPARE(TAnimationClock::instance()->animationCount(), 0); }

    void unresolvableTarget_data();
    void unresolvableTarget();
    void failingSetterGoesToTheErrorDisplay();
    void deletedAnimationLeavesTheClock();
    void keepsRunningBehindAModalBox();
    void suspendedStretchReplayed_data();
    void suspendedStretchReplayed();
    void failingReplayedStepGoesToTheErrorDisplay();

private:
    TestClock m_clock;
};

void TestAnimationClock::unresolvableTarget_data()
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

void TestAnimationClock::unresolvableTarget()
{
    QFETCH(QString, path);
    TSphere sphere;
    auto *a = new TFloatAnimation(&sphere);
    a->setPropertyName(path);
    a->setEnabled(true);
    a->Loaded();
    QVERIFY(!a->isRunning());
    QCOMPARE(TAnimationClock::instance()->animationCount(), 0);
    m_clock.advance(1);
}

// An error of a step is shown as any handler's error is, and the clock goes on.
void TestAnimationClock::failingSetterGoesToTheErrorDisplay()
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
        m_clock.now += 0.25;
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
    m_clock.advance(0.5, 0.25);
    QVERIFY(shown.isEmpty());
    m_clock.advance(0.25, 0.25); // the third step throws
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

void TestAnimationClock::deletedAnimationLeavesTheClock()
{
    FormAnimations form;
    QCOMPARE(TAnimationClock::instance()->animationCount(), 3);
    delete form.animation2;
    QCOMPARE(TAnimationClock::instance()->animationCount(), 2);
    m_clock.advance(1);
    QCOMPARE(form.sphere1.Width(), 10.0);
    QCOMPARE(form.sphere2.Scale()->X(), -20.0);
}

void TestAnimationClock::keepsRunningBehindAModalBox()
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

void TestAnimationClock::suspendedStretchReplayed_data()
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
void TestAnimationClock::suspendedStretchReplayed()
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
    const double start = m_clock.now;
    const auto run = [&](bool suspend, QList<State> &states) {
        m_clock.now = start;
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
        m_clock.ticks(10);
        if (suspend) {
            clock->setSuspended(true);
            QVERIFY(clock->isSuspended());
            QVERIFY(!clock->isTimerActive());
            const qsizetype before = probe.writes.size();
            for (int i = 0; i < 40; ++i)
                m_clock.now += TAnimationClock::IntervalMs / 1000.0;
            m_clock.now += 0.01;
            clock->tick(); // suspended: nothing moves
            QCOMPARE(probe.writes.size(), before);
            clock->setSuspended(false);
            QCOMPARE(probe.writes.size() - before, writesOnResume);
            QCOMPARE(clock->isTimerActive(), a->isRunning());
            m_clock.now -= 0.01; // back on the undisturbed timer's readings
        } else {
            m_clock.ticks(40);
        }
        states.append({probe.Opacity(), a->currentTime(), a->isBackward(), a->isRunning()});
        m_clock.ticks(1);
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

void TestAnimationClock::failingReplayedStepGoesToTheErrorDisplay()
{
    QStringList shown;
    const ExceptionHandler previous = setExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            shown.append(QString::fromUtf8(e.what()));
        }
        // The display's event loop: the clock's timer fires there without stepping.
        m_clock.now += 0.25;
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
    m_clock.ticks(60); // 1.8 s
    clock->setSuspended(false);
    QCOMPARE(shown, QStringList{"setter failed"});
    QCOMPARE(failing.Opacity(), 0.0); // as written at the start
    QCOMPARE(working.Opacity(), animations[1]->currentTime() / 3);
    QVERIFY(std::abs(working.Opacity() - 0.6) < 1e-9);
    QVERIFY(clock->isTimerActive());
    // The clock goes on from the last replayed reading; the display's quarter second counts.
    const double before = animations[1]->currentTime();
    m_clock.ticks(1);
    QVERIFY(std::abs(animations[1]->currentTime() - before - 0.28) < 1e-9);
    QCOMPARE(shown.size(), 2); // the failing one, still over 0.5
    for (TFloatAnimation *a : animations)
        a->stop();
}

QTEST_MAIN(TestAnimationClock)
#include "tst_animationclock.moc"
