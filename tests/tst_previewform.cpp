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

private:
    void advance(double seconds);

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

QTEST_MAIN(TestPreviewForm)
#include "tst_previewform.moc"
