// What the window shows of the preview and the fading exit button. Painting into the window, the
// preview resolves a changed scene straight into the window's image and blends the translucent
// button's layers in the same paint, while the button paints nothing; the picture must be the one
// that the two separate passes give (the scene image copied, then the button painted through its
// mask), at several opacities and device pixel ratios, after a scene change and after a change
// of the button alone. grab() takes neither short cut and must give the same picture.
//
// One process shows the window at ratios 1 and 2: the offscreen platform is given two screens.
// The ctest run scaled by 1.5 makes them 1.5 and 3, where the window starts at whole device
// pixels but its widgets end half-way into one.

#include "tanimationclock.h"
#include "tform1.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

QImage opaque(const QImage &image)
{
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    plain.setDevicePixelRatio(1);
    return plain;
}

// How far a channel may differ between two of Qt's ways of drawing the same thing. On x86 its
// raster engine blends with the same vector code whether it draws into the window or into an
// image, clipped by a rectangle or by the button's mask, and the pictures agree exactly. Elsewhere
// (ARM) some of those ways take Qt's portable blending, which rounds its products differently: on
// arm64 the button drawn into the window and into an image differs by up to 2 levels at full
// opacity, where no short cut of ours is involved, and by up to 3 at some opacities.
#ifdef Q_PROCESSOR_X86
constexpr int QtRoundingSlack = 0;
#else
constexpr int QtRoundingSlack = 3;
#endif

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= QtRoundingSlack &&
           std::abs(qGreen(a) - qGreen(b)) <= QtRoundingSlack &&
           std::abs(qBlue(a) - qBlue(b)) <= QtRoundingSlack;
}

QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QString("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    QString first;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (first.isEmpty() && !near(p, q))
                first = QString("at %1,%2: %3 and %4").arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16);
        }
    if (!first.isEmpty())
        first += QString(" (channels differ by up to %1)").arg(largest);
    return first;
}

} // namespace

class TestWindowPicture : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void shownPictureIsTheTwoPassOne_data();
    void shownPictureIsTheTwoPassOne();
    void grabGivesTheShownPicture_data() { shownPictureIsTheTwoPassOne_data(); }
    void grabGivesTheShownPicture();
    void fadeRepaintsTheBoxInOnePiece();

private:
    // The window on the screen of `ratio`, its animations `seconds` in and painted, then
    // painted again after a change of the scene or, with `buttonOnly`, of the button alone.
    void showAndRepaint(qreal ratio, double seconds, bool buttonOnly);
    // The same for the current data row's ratio, seconds and buttonOnly.
    void showRowAndRepaint();
    // What the window shows now, in device pixels.
    QImage shown() const;

    double m_now = 0;
    std::unique_ptr<TForm1> m_form;
};

void TestWindowPicture::cleanup()
{
    m_form.reset();
}

void TestWindowPicture::showAndRepaint(qreal ratio, double seconds, bool buttonOnly)
{
    m_now = 0;
    TAnimationClock::instance()->setTimeSource([this] { return m_now; });
    m_form.reset(loadForm<TForm1>());
    QScreen *screen = nullptr;
    for (QScreen *candidate : QGuiApplication::screens())
        if (candidate->devicePixelRatio() ==
            ratio * QGuiApplication::primaryScreen()->devicePixelRatio())
            screen = candidate;
    QVERIFY(screen);
    m_form->setScreen(screen);
    m_form->move(screen->geometry().topLeft() + QPoint(8, 8));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->devicePixelRatioF(), screen->devicePixelRatio());
    for (; m_now < seconds; m_now += 1.0 / 32)
        TAnimationClock::instance()->tick();
    m_form->repaint();

    TCornerButton *button = m_form->CornerButton1;
    if (buttonOnly) {
        // The scene is as it was: the preview copies its image and blends the button again, on
        // the update that the opacity change asks for itself.
        const double opacity = button->Opacity();
        button->setOpacity(opacity / 2);
        m_form->repaint();
        button->setOpacity(opacity);
        QCoreApplication::sendPostedEvents();
    } else {
        m_form->Viewport3D1->invalidateScene();
        m_form->repaint();
    }
}

void TestWindowPicture::showRowAndRepaint()
{
    QFETCH(qreal, ratio);
    QFETCH(double, seconds);
    QFETCH(bool, buttonOnly);
    showAndRepaint(ratio, seconds, buttonOnly);
}

QImage TestWindowPicture::shown() const
{
    QPaintDevice *device = m_form->backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    return opaque(*static_cast<QImage *>(device));
}

void TestWindowPicture::shownPictureIsTheTwoPassOne_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<double>("seconds"); // of the animations: the button's opacity
    QTest::addColumn<bool>("buttonOnly");
    for (qreal ratio : {1.0, 2.0})
        for (auto [seconds, opacity] :
             {std::pair{0.0, "0.3"}, {2.5, "0.475"}, {7.5, "0.825"}, {10.0, "1"}})
            for (bool buttonOnly : {false, true})
                QTest::addRow("opacity %s, ratio %g, %s", opacity, ratio,
                              buttonOnly ? "button alone changed" : "scene changed")
                    << ratio << seconds << buttonOnly;
}

void TestWindowPicture::shownPictureIsTheTwoPassOne()
{
    showRowAndRepaint();
    const QImage window = shown();
    QVERIFY(!window.isNull());

    // The two passes by hand: the scene image, then the button painted over it through its mask
    // (render() paints it into an image of ours, not the window, so it paints itself).
    TViewport3D *viewport = m_form->Viewport3D1;
    TCornerButton *button = m_form->CornerButton1;
    const QImage &scene = viewport->sceneImage();
    const qreal dpr = viewport->devicePixelRatioF();
    QImage twoPass(scene.size(), QImage::Format_RGB32);
    twoPass.setDevicePixelRatio(dpr);
    {
        QPainter painter(&twoPass);
        painter.drawImage(QPoint(0, 0), scene);
    }
    button->render(&twoPass, button->pos() - viewport->pos(), QRegion(),
                   QWidget::RenderFlags(QWidget::DrawChildren));
    const QPoint at = viewport->mapTo(m_form.get(), QPoint(0, 0)) * dpr;
    const QImage shownPart = window.copy(QRect(at, scene.size()));
    const QString difference = firstDifference(shownPart, opaque(twoPass));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestWindowPicture::grabGivesTheShownPicture()
{
    showRowAndRepaint();
    const QImage window = shown();
    QVERIFY(!window.isNull());
    const QImage grabbed = opaque(m_form->grab().toImage());
    const QString difference =
        firstDifference(window.copy(QRect(QPoint(0, 0), grabbed.size())), grabbed);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// An opacity change repaints the preview under the button's bounding box as one rectangle: the
// mask's rectangles, each painted and sent to the display on its own, cost more than the pixels.
// On the screen of ratio 2 (3 in the scaled run): at a fractional ratio the button paints itself,
// through its mask.
void TestWindowPicture::fadeRepaintsTheBoxInOnePiece()
{
    showAndRepaint(2, 2.5, false);
    struct PaintCatcher : QObject
    {
        QList<QRegion> regions;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                regions << static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } catcher;
    TViewport3D *viewport = m_form->Viewport3D1;
    TCornerButton *button = m_form->CornerButton1;
    viewport->installEventFilter(&catcher);
    button->setOpacity(0.6);
    QCoreApplication::sendPostedEvents();
    viewport->removeEventFilter(&catcher);
    QCOMPARE(catcher.regions.size(), 1);
    QCOMPARE(catcher.regions[0], QRegion(button->geometry().translated(-viewport->pos())));
}

int main(int argc, char *argv[])
{
    // Two screens side by side, at ratios 1 and 2 (times any QT_SCALE_FACTOR).
    // Named relative to the working folder: in a Windows path the drive's colon would end the
    // platform's argument.
    QTemporaryDir directory(QStringLiteral("screens-XXXXXX"));
    const QString config = QDir::current().relativeFilePath(directory.filePath("screens.json"));
    QFile file(config);
    if (!directory.isValid() || !file.open(QIODevice::WriteOnly) || file.write(R"({"screens": [
            {"name": "one", "x": 0, "y": 0, "width": 2000, "height": 1600},
            {"name": "two", "x": 2000, "y": 0, "width": 2000, "height": 1600}]})") < 0)
        return 2;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qputenv("QT_SCREEN_SCALE_FACTORS", "1;2");
    QApplication app(argc, argv);
    TestWindowPicture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowpicture.moc"
