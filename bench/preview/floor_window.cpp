// The floors that bench_preview measures the preview against: what any Qt Widgets program pays
// to wake up every 30 ms, and to repaint a picture of the preview's size on each wake-up.
//
//   bench_floor timer [--ticks N]   an empty window of the program's size and a 30 ms timer that
//                                   does nothing
//   bench_floor image [--ticks N]   the same, the timer calling update() on a 545x145 widget that
//                                   paints a cached opaque QImage (what the preview costs with
//                                   the drawing of the scene taken away)
//
// Without --ticks it runs until killed; with it, it quits after N ticks, bracketed for callgrind
// (see callgrindmarks.h). The timer is the animation clock's kind (coarse, 30 ms).

#include "callgrindmarks.h"

#include <QApplication>
#include <QBasicTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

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

class Window : public QWidget
{
public:
    explicit Window(bool paintsImage)
    {
        resize(640, 558);
        if (paintsImage)
            m_picture = new CachedImage(this);
        m_timer.start(30, Qt::CoarseTimer, this);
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

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool valid = (args.size() == 1 || (args.size() == 3 && args[1] == "--ticks")) &&
                       (args[0] == "timer" || args[0] == "image");
    if (!valid) {
        std::fprintf(stderr, "usage: bench_floor timer|image [--ticks N]\n");
        return 2;
    }
    Window window(args[0] == "image");
    if (args.size() == 3)
        new TickSpan(&window, args[2].toInt());
    window.show();
    return app.exec();
}
