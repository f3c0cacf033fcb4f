#include "tcornerbutton.h"

#include "tbutton.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {
// Wide enough for the anti-aliased edge of the turned frame.
constexpr double Fringe = 2;

// Whether `device`, where a paint is going, is the image of the window that `widget` is in.
bool isWindowImage(const QWidget *widget, const QPaintDevice *device)
{
    QBackingStore *store = widget->backingStore();
    return device && store && device == store->paintDevice();
}
} // namespace

TCornerButton::TCornerButton(QWidget *parent)
    : QPushButton(parent), TTextSettings(this, QPalette::ButtonText)
{
    setAutoDefault(false);
    connect(&m_scale, &TPosition::Changed, this, [this] {
        updatePlacement();
        emit TransformChanged();
    });
    applyTextSettings();
}

void TCornerButton::setGeometry(const QRect &box)
{
    m_box = box;
    updatePlacement();
}

QTransform TCornerButton::boxToParent() const
{
    const QPointF centre(m_box.width() * m_scale.X() / 2, m_box.height() * m_scale.Y() / 2);
    QTransform transform;
    transform.translate(m_box.x() + centre.x(), m_box.y() + centre.y());
    transform.rotate(m_rotationAngle);
    transform.translate(-centre.x(), -centre.y());
    transform.scale(m_scale.X(), m_scale.Y());
    return transform;
}

QPolygonF TCornerButton::clickArea() const
{
    return boxToParent().map(QPolygonF(QRectF(QPointF(0, 0), m_box.size())));
}

void TCornerButton::setOpacity(double opacity)
{
    opacity = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // Left to the host, the look is repainted by repainting the host under the bounding box, in
    // one piece: update() would mark the mask, dozens of rectangles that are painted and sent to
    // the display one by one. (The parent's update() would not do: an opaque child such as the
    // host covers that part of the parent, so Qt paints nothing there.) From the host's look to
    // the button's own, update() repaints the host under the mask as well.
    if (leavesPaintingToHost())
        m_paintHost->update(geometry().translated(-m_paintHost->pos()));
    else
        update();
    emit OpacityChanged();
}

void TCornerButton::setRotationAngle(double degrees)
{
    if (degrees == m_rotationAngle)
        return;
    m_rotationAngle = degrees;
    updatePlacement();
    emit TransformChanged();
}

void TCornerButton::updatePlacement()
{
    if (m_box.isNull())
        return;
    const QTransform toParent = boxToParent();
    const QRectF box(QPointF(0, 0), m_box.size());
    const QRect outer = toParent.mapRect(box).toAlignedRect().adjusted(-int(Fringe), -int(Fringe),
                                                                       int(Fringe), int(Fringe));
    QWidget::setGeometry(outer);
    m_boxToWidget = toParent * QTransform::fromTranslate(-outer.x(), -outer.y());

    // The fringe is measured in window pixels, so it is divided by the scale in box units.
    const double fx = Fringe / std::max(std::abs(m_scale.X()), 1e-6);
    const double fy = Fringe / std::max(std::abs(m_scale.Y()), 1e-6);
    const QPolygonF fringed = m_boxToWidget.map(QPolygonF(box.adjusted(-fx, -fy, fx, fy)));
    setMask(QRegion(fringed.toPolygon()));
    update();
}

bool TCornerButton::hitButton(const QPoint &pos) const
{
    if (!m_boxToWidget.isInvertible())
        return false;
    // The centre of the pixel, so that both halves of a pixel on the edge are judged alike.
    const QPointF inBox = m_boxToWidget.inverted().map(QPointF(pos) + QPointF(0.5, 0.5));
    return QRectF(QPointF(0, 0), m_box.size()).contains(inBox);
}

TCornerButton::FaceKey TCornerButton::currentFaceKey(const QStyleOptionButton &option) const
{
    return FaceKey{option.state,    option.features,
                   option.text,     option.icon.cacheKey(),
                   option.iconSize, option.palette.cacheKey(),
                   font(),          option.direction,
                   option.rect,     m_boxToWidget,
                   style()};
}

// The painter is set up as QPainter sets it up for a widget, plus the button's transform.
void TCornerButton::drawFace(QPainter &painter, const QStyleOptionButton &option)
{
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.setBackground(palette().brush(backgroundRole()));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    painter.setTransform(m_boxToWidget, true);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void TCornerButton::setPaintHost(QWidget *host)
{
    m_paintHost = host;
    update();
}

bool TCornerButton::leavesPaintingToHost() const
{
    const QWidget *host = m_paintHost;
    // At a fractional device pixel ratio the mask's edges are rounded to device pixels one way
    // for the button's own paint and need not be the same for the host's.
    const qreal dpr = devicePixelRatioF();
    if (!host || m_opacity >= 1 || dpr != std::floor(dpr) || !isVisible() || !host->isVisible() ||
        host->parentWidget() != parentWidget() || !parentWidget() ||
        !host->geometry().contains(geometry()))
        return false;
#if QT_CONFIG(graphicseffect) // a Qt built without graphics effects (the Windows build's)
    if (graphicsEffect())
        return false;
#endif
    // Beneath the button: the host paints first.
    const QObjectList &siblings = parentWidget()->children();
    return siblings.indexOf(host) < siblings.indexOf(this);
}

void TCornerButton::paintOver(QPainter &hostPainter)
{
    if (!leavesPaintingToHost() || !hostPainter.paintEngine() ||
        !isWindowImage(this, hostPainter.paintEngine()->paintDevice()))
        return;
    hostPainter.save();
    hostPainter.translate(pos() - m_paintHost->pos());
    paintLook(hostPainter);
    hostPainter.restore();
}

void TCornerButton::paintEvent(QPaintEvent *)
{
    // Painted by the host's paint, which has just run over the same pixels.
    QPoint offset;
    if (leavesPaintingToHost() && isWindowImage(this, redirected(&offset)))
        return;
    QPainter painter(this);
    paintLook(painter);
}

void TCornerButton::paintLook(QPainter &painter)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), m_box.size());
    painter.setOpacity(m_opacity);
    if (m_opacity < 1) {
        try {
            FaceKey key = currentFaceKey(option);
            if (key != m_faceKey || !m_face.fits(painter)) {
                m_faceKey.reset();
                m_face.record(
                    painter, [&](QPainter &p) { drawFace(p, option); }, this);
                m_faceKey = std::move(key);
                ++m_faceRecordCount;
            }
            m_face.paint(painter);
            return;
        } catch (...) {
            // No memory for the images: draw directly, as at full opacity.
            m_face.clear();
            m_faceKey.reset();
        }
    }
    drawFace(painter, option);
}

bool TCornerButton::event(QEvent *event)
{
    // A new style object may come at the address of the old one.
    if (event->type() == QEvent::StyleChange)
        m_faceKey.reset();
    return QPushButton::event(event);
}

void TCornerButton::keyPressEvent(QKeyEvent *event)
{
    if (!TButton::clickOnEnter(this, event))
        QPushButton::keyPressEvent(event);
}

void TCornerButton::mousePressEvent(QMouseEvent *event)
{
    if (hitButton(event->position().toPoint()))
        QPushButton::mousePressEvent(event);
    else
        forward(event);
}

void TCornerButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (hitButton(event->position().toPoint()))
        QPushButton::mouseDoubleClickEvent(event);
    else
        forward(event);
}

void TCornerButton::mouseMoveEvent(QMouseEvent *event)
{
    if (m_forwardTarget)
        forward(event);
    else
        QPushButton::mouseMoveEvent(event);
}

void TCornerButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_forwardTarget)
        forward(event);
    else
        QPushButton::mouseReleaseEvent(event);
}

QWidget *TCornerButton::widgetBeneath(const QPointF &pos) const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return nullptr;
    const QPoint inParent = mapToParent(pos).toPoint();
    const QObjectList &siblings = parent->children(); // in stacking order, topmost last
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto *sibling = qobject_cast<QWidget *>(*it);
        if (!sibling || sibling == this || sibling->isWindow() || !sibling->isVisible() ||
            sibling->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            !sibling->geometry().contains(inParent))
            continue;
        const QPoint local = sibling->mapFromParent(inParent);
        if (!sibling->mask().isEmpty() && !sibling->mask().contains(local))
            continue;
        QWidget *deepest = sibling->childAt(local);
        return deepest ? deepest : sibling;
    }
    return parent;
}

void TCornerButton::forward(QMouseEvent *event)
{
    const bool starts =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (starts)
        m_forwardTarget = widgetBeneath(event->position());
    QPointer<QWidget> target = m_forwardTarget;
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        m_forwardTarget = nullptr;
    if (!target) {
        event->ignore();
        return;
    }
    const QPointF local = target->mapFrom(window(), mapTo(window(), event->position()));
    QMouseEvent forwarded(event->type(), local, event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers(),
                          event->pointingDevice());
    QCoreApplication::sendEvent(target, &forwarded);
    event->accept();
}
