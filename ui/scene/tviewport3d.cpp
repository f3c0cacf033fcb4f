#include "tviewport3d.h"

#include "designcamera.h"
#include "tshape3d.h"

#include <QBackingStore>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPaintEngine>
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

void TViewport3D::setOverlay(Overlay overlay)
{
    m_overlay = std::move(overlay);
    update();
}

QSize TViewport3D::pixelSize() const
{
    const qreal dpr = devicePixelRatioF();
    return QSize(qRound(width() * dpr), qRound(height() * dpr));
}

bool TViewport3D::needsDrawing() const
{
    // A new size or screen density needs a new frame as well as a change of the scene.
    return m_stale || pixelSize() != m_rasterizer.size();
}

const QImage &TViewport3D::sceneImage()
{
    if (needsDrawing()) {
        render(pixelSize(), devicePixelRatioF());
    } else if (!m_imageCurrent) {
        // The last frame went to the window only; its triangles are still queued.
        m_rasterizer.resolve();
        m_imageCurrent = true;
    }
    return m_rasterizer.image();
}

void TViewport3D::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    try {
        if (!(needsDrawing() && renderIntoBackingStore(painter))) {
            const QImage &image = sceneImage();
            // Only the exposed part: the exit button's fading repaints a small piece of the
            // preview on every clock event.
            const QRect exposed = event->rect() & rect();
            const qreal dpr = image.devicePixelRatio();
            painter.drawImage(exposed, image,
                              QRectF(exposed.x() * dpr, exposed.y() * dpr, exposed.width() * dpr,
                                     exposed.height() * dpr));
        }
    } catch (...) {
        // No memory for the buffers, say: show the background rather than let the exception
        // out of the paint event.
        painter.fillRect(rect(), QColor::fromRgba(m_color));
    }
    if (m_overlay)
        m_overlay(painter);
}

bool TViewport3D::renderIntoBackingStore(QPainter &painter)
{
    // The window's own image, painted at whole device pixels: what drawImage() would copy the
    // kept image into, pixel for pixel. Anything else (grab(), render(), a printer, a transform
    // or clip of a painter's own, an offset that falls between pixels) takes the kept image.
    QPaintEngine *engine = painter.paintEngine();
    QBackingStore *store = backingStore();
    if (!engine || engine->type() != QPaintEngine::Raster || !store ||
        engine->paintDevice() != store->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image || painter.hasClipping())
        return false;
    auto *target = static_cast<QImage *>(engine->paintDevice());
    const qreal dpr = devicePixelRatioF();
    if ((target->format() != QImage::Format_RGB32 &&
         target->format() != QImage::Format_ARGB32_Premultiplied) ||
        !target->isDetached() || target->devicePixelRatio() != dpr)
        return false;
    const QTransform transform = painter.deviceTransform();
    const QPoint position(qRound(transform.dx()), qRound(transform.dy()));
    if (transform.type() > QTransform::TxScale || transform.m11() != dpr ||
        transform.m22() != dpr || position.x() != transform.dx() || position.y() != transform.dy())
        return false;
    // The paint's clip, in the image's pixels, as the paint engine applies it; drawImage()
    // through a clip of several rectangles rounds its own way at fractional ratios.
    const QRegion clip = engine->systemClip();
    if (clip.rectCount() != 1)
        return false;
    drawScene(pixelSize(), dpr);
    m_rasterizer.resolve(*target, position, clip.boundingRect().translated(-position));
    m_imageCurrent = false;
    return true;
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
    drawScene(pixelSize, devicePixelRatio);
    m_rasterizer.resolve();
    m_imageCurrent = true;
}

void TViewport3D::drawScene(QSize pixelSize, qreal devicePixelRatio)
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
    m_rasterizer.setDevicePixelRatio(devicePixelRatio);
    m_stale = false;
    ++m_renderCount;
}
