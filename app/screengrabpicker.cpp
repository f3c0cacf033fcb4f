/*
 * Picks a colour by covering each screen with a frameless, top-most Overlay that shows a still
 * picture of that screen. pick grabs every screen first, then makes one Overlay for each picture
 * it got and keeps them in m_overlays as QPointers. It shows them all and gives the first one the
 * keyboard. An overlay's click, Escape or close calls its Done callback at most once; that
 * callback runs ScreenGrabPicker::finish inside runHandler. finish removes every overlay, then
 * emits picked or cancelled. isPicking holds while m_overlays is non-empty.
 */
#include "screengrabpicker.h"

#include "handlerguard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// One screen's still picture, shown over that screen at its own device pixels.
class Overlay : public QWidget
{
public:
    using Done = std::function<void(std::optional<QRgb>)>;

    Overlay(QScreen *screen, QImage picture, Done done)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint),
          m_picture(std::move(picture)), m_done(std::move(done))
    {
        setObjectName(QStringLiteral("ScreenColorPickerOverlay"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setScreen(screen);
        setGeometry(screen->geometry());
        // Device pixels per logical pixel of this picture, as grabbed.
        m_ratio = m_picture.width() / qreal(std::max(1, screen->geometry().width()));
        // With the ratio set on the image, drawImage at (0,0) covers the overlay in logical units,
        // with each grabbed pixel drawn one device pixel wide.
        m_picture.setDevicePixelRatio(m_ratio);
    }

    // The pixel under `point`, a position in this overlay's logical coordinates.
    QRgb pixelAt(QPointF point) const
    {
        // At ratio 2, the logical point (10.5, 3) maps to device pixel (21, 6). The clamp keeps a
        // point on the far edge inside the picture.
        const int x = std::clamp(int(std::floor(point.x() * m_ratio)), 0, m_picture.width() - 1);
        const int y = std::clamp(int(std::floor(point.y() * m_ratio)), 0, m_picture.height() - 1);
        // The alpha is forced to opaque, so the picked colour never carries the grab's alpha.
        return m_picture.pixel(x, y) | 0xFF000000u;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), m_picture);
        if (!m_pointer)
            return;
        // The crosshair: a thin line each way through the hot spot, in both black and white so
        // that it shows on any colour, leaving the pixel itself uncovered.
        const QPointF at = *m_pointer;
        const qreal gap = 4;
        // The black pass is shifted one pixel right and down, so the two lines lie side by side.
        for (const auto &[colour, offset] :
             {std::pair{Qt::white, 0.0}, std::pair{Qt::black, 1.0}}) {
            painter.setPen(QPen(QColor(colour), 0));
            painter.drawLine(QPointF(0, at.y() + offset), QPointF(at.x() - gap, at.y() + offset));
            painter.drawLine(QPointF(at.x() + gap, at.y() + offset),
                             QPointF(width(), at.y() + offset));
            painter.drawLine(QPointF(at.x() + offset, 0), QPointF(at.x() + offset, at.y() - gap));
            painter.drawLine(QPointF(at.x() + offset, at.y() + gap),
                             QPointF(at.x() + offset, height()));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Until the first move m_pointer is empty, and paintEvent draws the picture alone.
        m_pointer = event->position();
        update();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Any other button cancels.
        if (event->button() == Qt::LeftButton)
            finish(pixelAt(event->position()));
        else
            finish(std::nullopt);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            finish(std::nullopt);
    }

    // Closing an overlay by any means cancels, unless a result has already gone out.
    void closeEvent(QCloseEvent *) override { finish(std::nullopt); }

private:
    void finish(std::optional<QRgb> color)
    {
        // std::exchange empties m_done before calling it, so each overlay reports only once.
        if (m_done)
            std::exchange(m_done, {})(color);
    }

    QImage m_picture;
    qreal m_ratio = 1;
    std::optional<QPointF> m_pointer;
    Done m_done;
};

} // namespace

ScreenGrabPicker::~ScreenGrabPicker()
{
    // Deletes the overlays still alive when the picker is destroyed during a pick. An overlay that
    // is already gone reads as null, and deleting null does nothing.
    for (const QPointer<QWidget> &overlay : std::exchange(m_overlays, {}))
        delete overlay.data();
}

bool ScreenGrabPicker::isAvailable()
{
    return !QGuiApplication::screens().isEmpty();
}

void ScreenGrabPicker::pick(QWidget *)
{
    // Every picture is taken before any overlay covers a screen.
    QList<std::pair<QScreen *, QImage>> pictures;
    for (QScreen *screen : QGuiApplication::screens()) {
        // grabWindow(0) grabs the whole screen. A screen whose grab comes back null gets no
        // overlay.
        QImage picture = screen->grabWindow(0).toImage();
        if (!picture.isNull())
            pictures.append({screen, std::move(picture)});
    }
    // With no picture at all, nothing is shown and the pick cancels at once.
    if (pictures.isEmpty()) {
        emit cancelled();
        return;
    }
    for (auto &[screen, picture] : pictures) {
        auto *overlay = new Overlay(screen, std::move(picture), [this](std::optional<QRgb> color) {
            // finish runs inside runHandler, so whatever a receiver of picked or cancelled throws
            // is handled there instead of leaving the overlay's event handler.
            runHandler([this, color] { finish(color); });
        });
        m_overlays.append(overlay);
    }
    for (const QPointer<QWidget> &overlay : m_overlays) {
        overlay->show();
        overlay->raise();
    }
    // Escape must reach an overlay even though the window manager (if any) was not asked.
    if (QWidget *first = m_overlays.constFirst()) {
        first->activateWindow();
        first->grabKeyboard();
    }
}

void ScreenGrabPicker::finish(std::optional<QRgb> color)
{
    // Taking the list first makes isPicking false before either signal goes out, and it leaves a
    // second finish no overlays to touch.
    for (const QPointer<QWidget> &overlay : std::exchange(m_overlays, {}))
        if (overlay) {
            overlay->releaseKeyboard();
            overlay->hide();
            // deleteLater rather than delete, because finish is reached from inside an overlay's
            // own event handler.
            overlay->deleteLater();
        }
    if (color)
        emit picked(*color);
    else
        emit cancelled();
}
