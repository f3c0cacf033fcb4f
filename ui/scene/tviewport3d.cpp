#include "tviewport3d.h"

#include "designcamera.h"
#include "tshape3d.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>

TViewport3D::TViewport3D(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted from the opaque image, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TViewport3D::~TViewport3D() = default;

void TViewport3D::setColor(quint32 color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit ColorChanged();
    invalidateScene();
}

QList<TShape3D *> TViewport3D::shapes() const
{
    return findChildren<TShape3D *>(Qt::FindDirectChildrenOnly);
}

void TViewport3D::invalidateScene()
{
    m_stale = true;
    update();
}

const QImage &TViewport3D::sceneImage()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(qRound(width() * dpr), qRound(height() * dpr));
    // A new size or screen density needs a new image.
    if (m_stale || pixels != m_rasterizer.size())
        render(pixels, dpr);
    return m_rasterizer.image();
}

void TViewport3D::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    try {
        const QImage &image = sceneImage();
        // Only the exposed part: the exit button's fading repaints a small piece of the
        // preview on every clock event.
        const QRect exposed = event->rect() & rect();
        const qreal dpr = image.devicePixelRatio();
        painter.drawImage(exposed, image,
                          QRectF(exposed.x() * dpr, exposed.y() * dpr, exposed.width() * dpr,
                                 exposed.height() * dpr));
    } catch (...) {
        // No memory for the buffers, say: show the background rather than let the exception
        // out of the paint event.
        painter.fillRect(rect(), QColor::fromRgba(m_color));
    }
}

void TViewport3D::mousePressEvent(QMouseEvent *event)
{
    // The preview takes the press so that it does not fall through to the form.
    event->accept();
}

void TViewport3D::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added() || event->removed())
        invalidateScene();
}

void TViewport3D::render(QSize pixelSize, qreal devicePixelRatio)
{
    m_rasterizer.resize(pixelSize);
    m_rasterizer.clear(m_color);
    // The projection works in the widget's own (logical) size; the rasteriser scales to pixels.
    const QMatrix4x4 viewProjection = DesignCamera::viewProjectionMatrix(QSizeF(size()));
    for (const TShape3D *shape : shapes()) {
        if (!shape->Visible())
            continue;
        m_rasterizer.drawMesh(shape->mesh(), viewProjection * shape->modelMatrix(),
                              shape->drawColor(), shape->isMirrored());
    }
    m_rasterizer.resolve();
    m_rasterizer.setDevicePixelRatio(devicePixelRatio);
    m_stale = false;
    ++m_renderCount;
}
