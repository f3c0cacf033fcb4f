// Picking a colour from the screen on X11, through the real window: its command starts the
// crosshair over every screen, a click takes the pixel under the pointer's hot spot in device
// pixels (the test runs once more at a device pixel ratio of 2), Escape cancels. The test starts
// its own Xvfb, so it needs no display of its own; it is skipped only where Xvfb cannot start.

#include "privateserver.h"
#include "tapplication.h"
#include "tform1.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <cstdio>

#include <memory>

namespace {

// Every device pixel of the swatch has its own colour: red = x, green = y, blue 0x5A.
QRgb SwatchPixel(int x, int y)
{
    return qRgb(x, y, 0x5A);
}

class Swatch : public QWidget
{
public:
    Swatch() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) { resize(60, 60); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        QImage image(qRound(width() * ratio), qRound(height() * ratio), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, SwatchPixel(x, y));
        image.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(QPointF(0, 0), image);
    }
};

QWidget *Overlay()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("ScreenColorPickerOverlay") &&
            widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

class TestScreenPick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clickTakesPixel_data();
    void clickTakesPixel();
    void escapeCancels();

private:
    QWidget *StartPicking()
    {
        auto *command = m_form->findChild<QAction *>(QStringLiteral("PickScreenColor"));
        if (!command)
            return nullptr;
        command->trigger();
        QWidget *overlay = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (overlay = Overlay()) && overlay->windowHandle()->isExposed(); });
        return shown ? overlay : nullptr;
    }
    QStringList Boxes() const
    {
        return {m_form->Edit1->text(), m_form->Edit2->text(), m_form->Edit3->text()};
    }

    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<Swatch> m_swatch;
    std::unique_ptr<TForm1> m_form;
};

void TestScreenPick::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_application = std::make_unique<TApplication>();
    m_application->Initialize();
    m_swatch = std::make_unique<Swatch>();
    m_swatch->move(100, 100);
    m_swatch->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_swatch.get()));
    // The swatch is on the X server's screen before anything picks.
    QScreen *screen = m_swatch->screen();
    const qreal ratio = m_swatch->devicePixelRatioF();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    QTRY_VERIFY(screen->grabWindow(0).toImage().pixel(qRound(110 * ratio), qRound(110 * ratio)) ==
                SwatchPixel(qRound(10 * ratio), qRound(10 * ratio)));
}

void TestScreenPick::init()
{
    m_form.reset(loadForm<TForm1>());
    m_form->move(300, 100);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestScreenPick::cleanup()
{
    m_form.reset();
    QTRY_VERIFY(!Overlay());
}

void TestScreenPick::clickTakesPixel_data()
{
    QTest::addColumn<QPointF>("point"); // in the swatch, logical pixels
    QTest::newRow("10, 20") << QPointF(10, 20);
    // Inside one logical pixel: at a ratio of 2 the lower right one of its four device pixels.
    QTest::newRow("10.5, 20.5") << QPointF(10.5, 20.5);
    QTest::newRow("59.75, 0.25") << QPointF(59.75, 0.25);
}

// A click fills B, G and R with the pixel and runs the conversion as the button does.
void TestScreenPick::clickTakesPixel()
{
    QFETCH(QPointF, point);
    QWidget *overlay = StartPicking();
    QVERIFY(overlay);
    QCOMPARE(overlay->cursor().shape(), Qt::CrossCursor);
    const QPointF global = m_swatch->mapToGlobal(QPoint(0, 0)) + point;
    const QPointF local = global - overlay->geometry().topLeft();
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(overlay, &press);

    const qreal ratio = m_swatch->devicePixelRatioF();
    const QRgb expected =
        SwatchPixel(int(std::floor(point.x() * ratio)), int(std::floor(point.y() * ratio)));
    const QStringList boxes{QString::number(qBlue(expected)), QString::number(qGreen(expected)),
                            QString::number(qRed(expected))};
    QTRY_COMPARE(Boxes(), boxes);
    QCOMPARE(m_form->Label4->text(),
             QStringLiteral("%1").arg(expected, 8, 16, QLatin1Char('0')).toUpper());
    QTRY_VERIFY(!Overlay());
}

// Escape, as the shortcut starts it, ends picking and changes nothing.
void TestScreenPick::escapeCancels()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(m_form->windowHandle(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget *overlay = nullptr;
    QTRY_VERIFY((overlay = Overlay()) && overlay->windowHandle()->isExposed());
    QTest::keyClick(overlay, Qt::Key_Escape);
    QTRY_VERIFY(!Overlay());
    QCOMPARE(Boxes(), (QStringList{"0", "0", "0"}));
    QCOMPARE(m_form->Label4->text(), QString());
}

// Runs on an Xvfb of its own: Qt's xcb platform, whatever the environment says.
int main(int argc, char *argv[])
{
    const PrivateServer xvfb = startPrivateXvfb(QStringLiteral("800x600x24"));
    if (!xvfb) {
        std::puts("SKIP: Xvfb cannot start (scripts/deps.sh installs it)");
        return 77;
    }
    int status = 0;
    {
        QApplication application(argc, argv);
        TestScreenPick test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_screenpick.moc"
