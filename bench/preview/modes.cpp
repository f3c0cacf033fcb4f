#include "modes.h"

#include "designcamera.h"
#include "rasterizer.h"
#include "tanimationclock.h"
#include "tform1.h"
#include "tshape3d.h"

#include <QApplication>
#include <QBackingStore>
#include <QBasicTimer>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cstdio>
#include <memory>

// Two empty functions that bracket what an instruction count measures: callgrind, run with
//   --zero-before=tintaloBenchCountBegin --dump-before=tintaloBenchCountEnd
// throws away what came before the first and writes its counts out when the second is entered.
// C names, so that the options match whatever the compiler's name mangling.
extern "C" {
[[gnu::noinline]] inline void tintaloBenchCountBegin()
{
    asm volatile("");
}
[[gnu::noinline]] inline void tintaloBenchCountEnd()
{
    asm volatile("");
}
}

namespace {

// Brackets `count` timer events of `ticking` (a program's animation ticks) after `warmUp` of them,
// then quits. Each tick is counted whole: its timer event and everything the event loop does
// before the next one (the paint, the flush to the X server, the wait).
class TickSpan : public QObject
{
public:
    TickSpan(QObject *ticking, int count, int warmUp = 30)
        : QObject(ticking), m_count(count), m_warmUp(warmUp)
    {
        ticking->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        if (m_seen == m_warmUp)
            tintaloBenchCountBegin();
        if (m_seen == m_warmUp + m_count) {
            tintaloBenchCountEnd();
            QCoreApplication::exit(0);
            return true;
        }
        ++m_seen;
        return false;
    }

private:
    const int m_count;
    const int m_warmUp;
    int m_seen = 0;
};

// Test clock for the rasteriser's frames and the screenshots: nothing moves unless we move it.
double g_now = 0;

void advance(double seconds)
{
    for (double done = 0; done < seconds; done += 1.0 / 32) {
        g_now += 1.0 / 32;
        TAnimationClock::instance()->tick();
    }
}

std::unique_ptr<TForm1> loadFormOnTestClock()
{
    TAnimationClock::instance()->setTimeSource([] { return g_now; });
    return std::unique_ptr<TForm1>(loadForm<TForm1>());
}

class CachedImage : public QWidget
{
public:
    explicit CachedImage(QWidget *parent) : QWidget(parent), m_image(545, 145, QImage::Format_RGB32)
    {
        // Something of the scene's look, so that the picture is not one flat colour.
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::yellow);
        painter.drawEllipse(QRectF(110, 25, 90, 85));
        painter.setBrush(QColor(0xBC, 0x8F, 0x8F));
        painter.drawEllipse(QRectF(250, 45, 45, 45));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(24, 180, 545, 145);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).drawImage(event->rect(), m_image, event->rect());
    }

private:
    QImage m_image;
};

// The timer is the animation clock's kind (coarse, 30 ms).
class FloorWindow : public QWidget
{
public:
    explicit FloorWindow(bool paintsImage)
    {
        resize(640, 558);
        if (paintsImage)
            m_picture = new CachedImage(this);
        m_timer.start(TAnimationClock::IntervalMs, Qt::CoarseTimer, this);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        if (m_picture)
            m_picture->update();
    }

private:
    QBasicTimer m_timer;
    QWidget *m_picture = nullptr;
};

} // namespace

int runWindow(const QString &mode, int ticks)
{
    if (ticks > 0) // read once a tick: every run passes through the same states however slowly
        TAnimationClock::instance()->setTimeSource(
            [] { return g_now += TAnimationClock::IntervalMs / 1000.0; });
    std::unique_ptr<TForm1> form(loadForm<TForm1>());
    if (mode == "hidden") {
        form->Sphere1->setVisible(false);
        form->Sphere2->setVisible(false);
    }
    if (ticks > 0)
        new TickSpan(TAnimationClock::instance(), ticks);
    form->show();
    return QApplication::exec();
}

int runFloor(const QString &kind, int ticks)
{
    FloorWindow window(kind == "image");
    if (ticks > 0)
        new TickSpan(&window, ticks);
    window.show();
    return QApplication::exec();
}

int drawFrames(int frames, const QString &pathName)
{
    std::unique_ptr<TForm1> form = loadFormOnTestClock();
    advance(10); // Sphere1 100 wide, Sphere2 at x-scale 20
    const TViewport3D *viewport = form->Viewport3D1;
    SoftwareRasterizer rasterizer;
    rasterizer.setPath(SoftwareRasterizer::Path::Portable);
    for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths())
        if (SoftwareRasterizer::pathName(path) == pathName)
            rasterizer.setPath(path);
    const qreal dpr = viewport->devicePixelRatioF();
    rasterizer.resize(QSize(qRound(viewport->width() * dpr), qRound(viewport->height() * dpr)));
    const QMatrix4x4 viewProjection = DesignCamera::viewProjectionMatrix(QSizeF(viewport->size()));
    auto draw = [&] {
        rasterizer.clear(viewport->Color());
        for (const TShape3D *shape : viewport->shapes())
            if (shape->Visible())
                rasterizer.drawMesh(shape->mesh(), viewProjection * shape->modelMatrix(),
                                    shape->drawColor(), shape->isMirrored());
        rasterizer.resolve();
    };
    draw(); // buffers made; the next frame resolves what this one drew, as every later one does
    draw();
    tintaloBenchCountBegin();
    for (int i = 0; i < frames; ++i)
        draw();
    tintaloBenchCountEnd();
    std::printf("%s\n", qPrintable(SoftwareRasterizer::pathName(rasterizer.path())));
    return 0;
}

int takeScreens(const QString &directory)
{
    QDir().mkpath(directory);
    // The focused entry box's caret would otherwise blink on the wall clock, and a picture would
    // show it or not by chance: with no blinking, the same build always takes the same pictures.
    QApplication::setCursorFlashTime(0);
    std::unique_ptr<TForm1> form = loadFormOnTestClock();
    form->show();
    QApplication::processEvents();
    auto save = [&](const char *name) {
        QApplication::processEvents();
        const QString path = directory + "/scene-" + name + ".png";
        form->grab().save(path);
        std::printf("%s\n", qPrintable(path));
        // grab() paints the window afresh into a pixmap of its own; what the window itself
        // shows is its backing store, painted by the update that processEvents() ran, in
        // device pixels.
        QPaintDevice *store = form->backingStore()->paintDevice();
        if (store && store->devType() == QInternal::Image) {
            const QString shown = directory + "/window-" + name + ".png";
            static_cast<QImage *>(store)->save(shown);
            std::printf("%s\n", qPrintable(shown));
        }
    };
    save("start"); // width 0, x-scale -20, button opacity 0.3
    advance(2.5);
    save("2.5s"); // width 25, x-scale -10, opacity 0.475
    advance(5);
    save("7.5s"); // width 75, x-scale 10, opacity 0.825
    advance(2.5);
    save("10s"); // width 100, x-scale 20, opacity 1
    advance(12.5);
    form->Edit1->setText("255");
    form->Edit2->setText("0");
    form->Edit3->setText("0");
    form->Button1->click();
    save("blue"); // 22.5 s: width 25, x-scale -10; Sphere1 FF0000FF
    form->Edit4->setText("0x800000FF");
    form->Button2->click();
    save("lightblue"); // Sphere2 800000FF over white and over the blue sphere
    return 0;
}
