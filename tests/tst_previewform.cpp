// The preview scenes as the form definition makes them: the stored scene, the first frame, and
// what the two conversions do to the spheres. The animation clock runs on a test clock here, so
// nothing moves unless a test moves it.

#include "exception.h"
#include "pixelcount.h"
#include "tanimationclock.h"
#include "tform1.h"

#include <QtTest>

#include <memory>

class TestPreviewForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedScene();
    void firstFrame();
    void sphere1TakesTheRgbResult();
    void sphere2TakesTheNumberAsTyped();
    void failedConversionChangesNothing();
    void halfWay();
    void unseenWindow_data();
    void unseenWindow();

private:
    void advance(double seconds);
    void ticks(int count);

    double m_now = 0;
    std::unique_ptr<TForm1> m_form;
};

void TestPreviewForm::init()
{
    m_now = 0;
    // Before the form is made: its animations start on this clock while it loads.
    TAnimationClock::instance()->setTimeSource([this] { return m_now; });
    m_form.reset(loadForm<TForm1>());
}

void TestPreviewForm::cleanup()
{
    m_form.reset();
    QCOMPARE(TAnimationClock::instance()->animationCount(), 0);
}

void TestPreviewForm::advance(double seconds)
{
    for (double done = 0; done < seconds; done += 1.0 / 32) {
        m_now += 1.0 / 32;
        TAnimationClock::instance()->tick();
    }
}

// Ticks of exactly 30 ms, as an undisturbed timer would make them.
void TestPreviewForm::ticks(int count)
{
    for (int i = 0; i < count; ++i) {
        m_now += TAnimationClock::IntervalMs / 1000.0;
        TAnimationClock::instance()->tick();
    }
}

void TestPreviewForm::storedScene()
{
    TForm1 &f = *m_form;
    QCOMPARE(f.Viewport3D1->shapes(), QList<TShape3D *>({f.Sphere1, f.Sphere2}));
    QCOMPARE(f.Viewport3D2->shapes(), QList<TShape3D *>({f.Disk1}));
    QCOMPARE(f.Viewport3D1->size(), QSize(545, 145));
    QCOMPARE(f.Viewport3D2->size(), QSize(585, 9));
    QCOMPARE(f.Viewport3D1->Color(), TAlphaColors::claWhite);

    QCOMPARE(f.Sphere1->material(), f.ColorMaterialSource1);
    QCOMPARE(f.Sphere2->material(), f.ColorMaterialSource2);
    QCOMPARE(f.Disk1->material(), nullptr);
    QCOMPARE(f.Disk1->drawColor(), TAlphaColors::claRed);
    QCOMPARE(f.ColorMaterialSource1->Color(), TAlphaColors::claYellow);
    QCOMPARE(f.ColorMaterialSource2->Color(), TAlphaColors::claRosybrown);

    QCOMPARE(f.Sphere1->Position()->X(), -13.29227161407471);
    QCOMPARE(f.Sphere1->Position()->Y(), -0.6487817764282227);
    QCOMPARE(f.Sphere2->Position()->Y(), -0.600487232208252);
    QCOMPARE(f.Sphere1->RotationAngle()->X(), 329.1461791992188);
    // The stored quaternion, read after the angles, is the orientation shown.
    const QQuaternion q = f.Sphere1->orientation();
    QVERIFY((q.rotatedVector({1, 0, 0}) - QVector3D(0.8406f, 0.0057f, -0.5416f)).length() < 2e-4f);
    QCOMPARE(f.Sphere2->orientation(), QQuaternion());
    QCOMPARE(f.Sphere1->Height(), 10.0);
    QCOMPARE(f.Sphere2->Width(), 5.0);
    QCOMPARE(f.Disk1->Width(), 700.0);
    QCOMPARE(f.Disk1->Height(), 0.001);
    QCOMPARE(f.Disk1->SubdivisionsCap(), 1);
    QCOMPARE(f.Sphere1->SubdivisionsAxes(), 16);
    QCOMPARE(f.Sphere1->SubdivisionsHeight(), 12);
}

void TestPreviewForm::firstFrame()
{
    TForm1 &f = *m_form;
    // The animations wrote their start values while the form loaded; nothing has been drawn
    // with the stored width 10, x-scale 1 or opacity 0.7.
    QCOMPARE(f.Sphere1->Width(), 0.0);
    QCOMPARE(f.Sphere2->Scale()->X(), -20.0);
    QVERIFY(std::abs(f.CornerButton1->Opacity() - 0.3) < 1e-6);
    QCOMPARE(f.Viewport3D1->renderCount(), 0);
    QCOMPARE(f.Viewport3D2->renderCount(), 0);

    const QImage first = f.Viewport3D1->sceneImage();
    QCOMPARE(f.Viewport3D1->renderCount(), 1);
    QVERIFY(countPixels(first, TAlphaColors::claYellow) > 0);
    QVERIFY(countPixels(first, TAlphaColors::claRosybrown) > 0);
    f.Sphere1->setWidth(10);
    QVERIFY(f.Viewport3D1->sceneImage() != first);
    f.Sphere1->setWidth(0);
    QCOMPARE(f.Viewport3D1->sceneImage(), first);
}

void TestPreviewForm::sphere1TakesTheRgbResult()
{
    TForm1 &f = *m_form;
    const int yellow = countPixels(f.Viewport3D1->sceneImage(), TAlphaColors::claYellow);
    f.Edit1->setText("255");
    f.Edit2->setText("0");
    f.Edit3->setText("0");
    f.Button1Click(f.Button1);
    QCOMPARE(f.ColorMaterialSource1->Color(), 0xFF0000FFu);
    const QImage blue = f.Viewport3D1->sceneImage();
    QCOMPARE(countPixels(blue, TAlphaColors::claYellow), 0);
    QCOMPARE(countPixels(blue, TAlphaColors::claBlue), yellow);

    // The same result again: the material keeps its colour and nothing is drawn.
    const int renders = f.Viewport3D1->renderCount();
    f.Button1Click(f.Button1);
    f.Viewport3D1->sceneImage();
    QCOMPARE(f.Viewport3D1->renderCount(), renders);
}

void TestPreviewForm::sphere2TakesTheNumberAsTyped()
{
    TForm1 &f = *m_form;
    // Sphere1 red, so that what Sphere2 adds in front of it shows.
    f.Edit1->setText("0");
    f.Edit2->setText("0");
    f.Edit3->setText("255");
    f.Button1Click(f.Button1);
    QVERIFY(countPixels(f.Viewport3D1->sceneImage(), qRgb(255, 0, 0)) > 0);

    // 000000FF, alpha 00: Sphere2 vanishes against the white; in front of Sphere1 its blue is
    // added to the red.
    f.Edit4->setText("0xFF");
    f.Button2Click(f.Button2);
    QCOMPARE(f.ColorMaterialSource2->Color(), 0x000000FFu);
    QImage image = f.Viewport3D1->sceneImage();
    QCOMPARE(countPixels(image, TAlphaColors::claRosybrown), 0);
    QCOMPARE(pixelAt(image, {272.5, 67.5}), TAlphaColors::claWhite);
    QVERIFY(countPixels(image, qRgb(255, 0, 255)) > 0);

    // 0000FF00: green added to red where Sphere2 is in front.
    f.Edit4->setText("65280");
    f.Button2Click(f.Button2);
    QCOMPARE(f.ColorMaterialSource2->Color(), 0x0000FF00u);
    image = f.Viewport3D1->sceneImage();
    QCOMPARE(countPixels(image, qRgb(255, 0, 255)), 0);
    QVERIFY(countPixels(image, qRgb(255, 255, 0)) > 0);

    // 800000FF: light blue over the white.
    f.Edit4->setText("0x800000FF");
    f.Button2Click(f.Button2);
    const QRgb light = pixelAt(f.Viewport3D1->sceneImage(), {272.5, 67.5});
    QVERIFY(std::abs(qRed(light) - 127) <= 1 && std::abs(qGreen(light) - 127) <= 1 &&
            qBlue(light) == 255);
}

void TestPreviewForm::failedConversionChangesNothing()
{
    TForm1 &f = *m_form;
    f.Viewport3D1->sceneImage();
    const int renders = f.Viewport3D1->renderCount();

    f.Edit4->setText(""); // Button2 at start: the decimal path's error
    QVERIFY_THROWS_EXCEPTION(tintalo::ConversionError, f.Button2Click(f.Button2));
    f.Edit4->setText("0ｘFF"); // the full-width x of the hint
    QVERIFY_THROWS_EXCEPTION(tintalo::ConversionError, f.Button2Click(f.Button2));
    f.Edit1->setText("255");
    f.Edit3->setText("abc");
    QVERIFY_THROWS_EXCEPTION(tintalo::ConversionError, f.Button1Click(f.Button1));

    QCOMPARE(f.ColorMaterialSource1->Color(), TAlphaColors::claYellow);
    QCOMPARE(f.ColorMaterialSource2->Color(), TAlphaColors::claRosybrown);
    f.Viewport3D1->sceneImage();
    QCOMPARE(f.Viewport3D1->renderCount(), renders);
}

void TestPreviewForm::halfWay()
{
    // At 5 s: Sphere2 at x-scale 0 draws nothing, Sphere1 at width 50, the button at 0.65.
    TForm1 &f = *m_form;
    advance(5);
    QCOMPARE(f.Sphere1->Width(), 50.0);
    QCOMPARE(f.Sphere2->Scale()->X(), 0.0);
    QVERIFY(std::abs(f.CornerButton1->Opacity() - 0.65) < 1e-6);
    const QImage image = f.Viewport3D1->sceneImage();
    QCOMPARE(countPixels(image, TAlphaColors::claRosybrown), 0);
    f.Sphere2->setVisible(false);
    QCOMPARE(f.Viewport3D1->sceneImage(), image);
}

namespace {

// What the animations move: Sphere1's width, Sphere2's x-scale, the exit button's opacity.
struct Animated
{
    double width, scaleX, opacity;
    bool operator==(const Animated &) const = default;
};

Animated animatedOf(const TForm1 &f)
{
    return {f.Sphere1->Width(), f.Sphere2->Scale()->X(), f.CornerButton1->Opacity()};
}

char *toString(const Animated &a)
{
    return QTest::toString(QString::asprintf("width %.17g, x-scale %.17g, opacity %.17g", a.width,
                                             a.scaleX, a.opacity));
}

// Notes what the animated values are whenever the preview or the exit button is painted.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(const TForm1 &form) : m_form(form)
    {
        form.Viewport3D1->installEventFilter(this);
        form.CornerButton1->installEventFilter(this);
    }
    QList<Animated> painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted.append(animatedOf(m_form));
        return false;
    }

private:
    const TForm1 &m_form;
};

} // namespace

void TestPreviewForm::unseenWindow_data()
{
    // How the window goes out of sight, and for how long (in 30 ms ticks and a part of one).
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<double>("part");
    QTest::newRow("hide(), less than a tick") << "hide" << 0 << 0.02;
    QTest::newRow("hide(), exactly 40 ticks") << "hide" << 40 << 0.0;
    QTest::newRow("minimised, 40 ticks and a bit") << "minimise" << 40 << 0.013;
    QTest::newRow("minimised, exactly one tick") << "minimise" << 1 << 0.0;
    // Shown but never exposed: QWindow::isExposed() is what the platform says, which a sent
    // QExposeEvent does not change, and WA_DontShowOnScreen keeps the platform from showing it.
    QTest::newRow("never exposed, 40 ticks and a bit") << "unexposed" << 40 << 0.029;
    // As the shell reports it from the X server.
    QTest::newRow("covered, 40 ticks and a bit") << "cover" << 40 << 0.021;
    // 20 s is one whole cycle of the three animations (10 s there, 10 s back).
    QTest::newRow("hide(), a whole cycle and more") << "hide" << 800 << 0.001;
}

// While the window cannot be seen the clock's timer stands still; when it is seen again every
// animated value is, before anything is painted, bit for bit what 30 ms ticks would have made
// of it, and the ticks after that agree as well.
void TestPreviewForm::unseenWindow()
{
    QFETCH(QString, how);
    QFETCH(int, ticks);
    QFETCH(double, part);
    const int before = 7;

    // The same clock undisturbed, on a form that is never shown.
    this->ticks(before + ticks);
    const Animated expected = animatedOf(*m_form);
    this->ticks(1);
    const Animated expectedNext = animatedOf(*m_form);
    m_form.reset();
    m_now = 0;
    m_form.reset(loadForm<TForm1>());
    TForm1 &f = *m_form;
    TAnimationClock *clock = TAnimationClock::instance();

    // Out of sight...
    if (how == "unexposed") {
        this->ticks(before);
        f.setAttribute(Qt::WA_DontShowOnScreen);
        f.show();
    } else {
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(clock->isTimerActive());
        this->ticks(before);
        if (how == "hide")
            f.hide();
        else if (how == "cover")
            f.setCovered(true);
        else
            f.showMinimized();
    }
    QTRY_VERIFY(!f.isSeen());
    QVERIFY(clock->isSuspended());
    QVERIFY(!clock->isTimerActive());
    const Animated atHiding = animatedOf(f);
    for (int i = 0; i < ticks; ++i)
        m_now += TAnimationClock::IntervalMs / 1000.0;
    const double nextTick = m_now + TAnimationClock::IntervalMs / 1000.0;
    m_now += part;
    clock->tick(); // a tick that comes anyway moves nothing
    QCOMPARE(animatedOf(f), atHiding);

    // ...and back.
    PaintWatcher watcher(f);
    if (how == "unexposed") {
        f.hide();
        f.setAttribute(Qt::WA_DontShowOnScreen, false);
        f.show();
    } else if (how == "cover") {
        f.setCovered(false);
    } else {
        f.showNormal();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTRY_VERIFY(f.isSeen());
    QVERIFY(clock->isTimerActive());
    QCOMPARE(animatedOf(f), expected);
    QTRY_VERIFY(!watcher.painted.isEmpty());
    for (const Animated &painted : watcher.painted)
        QCOMPARE(painted, expected);
    m_now = nextTick;
    clock->tick();
    QCOMPARE(animatedOf(f), expectedNext);
}

QTEST_MAIN(TestPreviewForm)
#include "tst_previewform.moc"
