#include "layeredpicture.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using Layer = LayeredPicture::Layer;

// The bounding box of the pixels that are not fully transparent (premultiplied: not 0).
QRect paintedBox(const QImage &image, QRect within)
{
    int top = within.bottom() + 1, bottom = within.top() - 1;
    int left = within.right() + 1, right = within.left() - 1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        int first = within.left();
        while (first <= within.right() && line[first] == 0)
            ++first;
        if (first > within.right())
            continue;
        int last = within.right();
        while (line[last] == 0)
            --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool overlap(const QImage &a, const QImage &b, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *la = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (la[x] != 0 && lb[x] != 0)
                return true;
    }
    return false;
}

// Where a painting of the recorded device goes: each primitive is drawn by a QPainter of our
// own, set up like the recording painter, into a scratch image, and filed into the layers.
class LayerEngine : public QPaintEngine
{
public:
    LayerEngine(QSize pixels, qreal dpr, QPointF phase, QList<Layer> &layers)
        : QPaintEngine(AllFeatures), m_pixels(pixels), m_dpr(dpr), m_phase(phase), m_layers(layers)
    {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }

    // Files the last layer; false when memory ran out on the way (what was recorded is then
    // incomplete).
    bool finish()
    {
        guarded([&] { finishLayer(); });
        return !m_failed;
    }
    // Read from the recording painter at each primitive instead.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }

    void drawRects(const QRect *rects, int count) override
    {
        shape([&](QPainter &p) { p.drawRects(rects, count); });
    }
    void drawRects(const QRectF *rects, int count) override
    {
        shape([&](QPainter &p) { p.drawRects(rects, count); });
    }
    void drawLines(const QLine *lines, int count) override
    {
        primitive([&](QPainter &p) { p.drawLines(lines, count); });
    }
    void drawLines(const QLineF *lines, int count) override
    {
        primitive([&](QPainter &p) { p.drawLines(lines, count); });
    }
    void drawEllipse(const QRectF &r) override
    {
        shape([&](QPainter &p) { p.drawEllipse(r); });
    }
    void drawEllipse(const QRect &r) override
    {
        shape([&](QPainter &p) { p.drawEllipse(r); });
    }
    void drawPath(const QPainterPath &path) override
    {
        shape([&](QPainter &p) { p.drawPath(path); });
    }
    void drawPoints(const QPointF *points, int count) override
    {
        primitive([&](QPainter &p) { p.drawPoints(points, count); });
    }
    void drawPoints(const QPoint *points, int count) override
    {
        primitive([&](QPainter &p) { p.drawPoints(points, count); });
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        polygon(points, count, mode);
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        polygon(points, count, mode);
    }
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source) override
    {
        primitive([&](QPainter &p) { p.drawPixmap(r, pixmap, source); });
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        primitive([&](QPainter &p) { p.drawImage(r, image, source, flags); });
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &offset) override
    {
        primitive([&](QPainter &p) { p.drawTiledPixmap(r, pixmap, offset); });
    }
    void drawTextItem(const QPointF &position, const QTextItem &item) override
    {
        primitive([&](QPainter &p) { p.drawTextItem(position, item); });
    }

private:
    // A polyline is only outlined; the other modes are filled and outlined shapes.
    template <typename Point> void polygon(const Point *points, int count, PolygonDrawMode mode)
    {
        const auto draw = [&](QPainter &p) { drawPolygonAs(p, points, count, mode); };
        if (mode == PolylineMode)
            primitive(draw);
        else
            shape(draw);
    }

    template <typename Point>
    static void drawPolygonAs(QPainter &p, const Point *points, int count, PolygonDrawMode mode)
    {
        switch (mode) {
        case PolylineMode:
            p.drawPolyline(points, count);
            break;
        case ConvexMode:
            p.drawConvexPolygon(points, count);
            break;
        case WindingMode:
            p.drawPolygon(points, count, Qt::WindingFill);
            break;
        default:
            p.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        }
    }

    QImage newImage() const
    {
        // In device pixels, device pixel ratio 1: the recording painter's device transform,
        // which includes the ratio, is taken over as it is.
        QImage image(m_pixels, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            throw std::bad_alloc();
        image.fill(0);
        return image;
    }

    // Which part of a filled and outlined shape is being filed.
    enum class Part { Whole, Fill, Outline };

    // Sets `to` up as the recording painter is now, in the layers' pixel grid. The composition
    // mode is left to the caller.
    void copyState(QPainter &to, Part part) const
    {
        const QPainter &from = *painter();
        to.setRenderHints(to.renderHints(), false);
        to.setRenderHints(from.renderHints(), true);
        to.setOpacity(from.opacity());
        to.setPen(from.pen());
        to.setBrush(from.brush());
        to.setBrushOrigin(from.brushOrigin());
        if (part == Part::Fill)
            to.setPen(Qt::NoPen);
        else if (part == Part::Outline)
            to.setBrush(Qt::NoBrush);
        // Opaque text backgrounds reach us as fills of their own, and text items bring their
        // own font, so neither background mode nor font is taken over.
        to.setBackground(from.background());
        to.setLayoutDirection(from.layoutDirection());
        to.setWorldTransform(from.deviceTransform() *
                             QTransform::fromTranslate(m_phase.x(), m_phase.y()));
        if (from.hasClipping())
            to.setClipPath(from.clipPath());
    }

    // Nothing may be thrown back through QPainter and the style that called us.
    template <typename Work> void guarded(Work work)
    {
        if (m_failed)
            return;
        try {
            work();
        } catch (...) {
            m_failed = true;
        }
    }

    template <typename Draw> void primitive(Draw draw, Part part = Part::Whole)
    {
        guarded([&] { file(draw, part); });
    }

    // A shape with both a brush and a pen is two primitives to the painter, the fill and then
    // the outline, each blended on its own.
    template <typename Draw> void shape(Draw draw)
    {
        const QPainter &from = *painter();
        if (from.brush().style() != Qt::NoBrush && from.pen().style() != Qt::NoPen) {
            primitive(draw, Part::Fill);
            primitive(draw, Part::Outline);
        } else {
            primitive(draw);
        }
    }

    template <typename Draw> void file(Draw draw, Part part)
    {
        // A mode other than SourceOver (a style that clears or punches out what it drew) cannot
        // be kept as a layer of its own; it acts on the layer drawn so far, not on earlier ones.
        if (painter()->compositionMode() != QPainter::CompositionMode_SourceOver) {
            if (m_current.isNull())
                m_current = newImage();
            QPainter p(&m_current);
            copyState(p, part);
            p.setCompositionMode(painter()->compositionMode());
            draw(p);
            p.end();
            m_currentBox = QRect(QPoint(0, 0), m_pixels);
            return;
        }

        if (m_scratch.isNull())
            m_scratch = newImage();
        else
            m_scratch.fill(0);
        {
            QPainter p(&m_scratch);
            copyState(p, part);
            draw(p);
        }
        const QRect box = paintedBox(m_scratch, m_scratch.rect());
        if (box.isEmpty())
            return;
        if (m_current.isNull() || overlap(m_current, m_scratch, box & m_currentBox)) {
            finishLayer();
            std::swap(m_current, m_scratch);
            m_currentBox = box;
            return;
        }
        // Disjoint from the layer: joining it is the same as drawing it over the layer.
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto *from = reinterpret_cast<const quint32 *>(m_scratch.constScanLine(y));
            auto *to = reinterpret_cast<quint32 *>(m_current.scanLine(y));
            for (int x = box.left(); x <= box.right(); ++x)
                if (from[x] != 0)
                    to[x] = from[x];
        }
        m_currentBox |= box;
    }

    void finishLayer()
    {
        if (m_current.isNull())
            return;
        const QRect box = paintedBox(m_current, m_currentBox);
        if (!box.isEmpty()) {
            QImage cropped = m_current.copy(box);
            if (cropped.isNull())
                throw std::bad_alloc();
            cropped.setDevicePixelRatio(m_dpr);
            m_layers.append(Layer{std::move(cropped), box.topLeft()});
        }
        m_current = QImage();
        m_currentBox = QRect();
    }

    QSize m_pixels;
    qreal m_dpr;
    QPointF m_phase;
    QList<Layer> &m_layers;
    QImage m_current; // the layer being filled, whole size
    QRect m_currentBox;
    QImage m_scratch;
    bool m_failed = false;
};

// Stands in for the real target: the same logical size and resolution, so that the style and
// the text layout measure exactly as they would there.
class LayerDevice : public QPaintDevice
{
public:
    // The images have a pixel more each way for the phase.
    LayerDevice(const QPaintDevice &like, QPointF phase, QList<Layer> &layers)
        : m_like(like), m_engine(QSize(int(std::ceil(like.width() * like.devicePixelRatio())) + 1,
                                       int(std::ceil(like.height() * like.devicePixelRatio())) + 1),
                                 like.devicePixelRatio(), phase, layers)
    {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    LayerEngine &engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_like.width();
        case PdmHeight:
            return m_like.height();
        case PdmWidthMM:
            return m_like.widthMM();
        case PdmHeightMM:
            return m_like.heightMM();
        case PdmNumColors:
            return m_like.colorCount();
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return m_like.logicalDpiX();
        case PdmDpiY:
            return m_like.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like.physicalDpiY();
        case PdmDevicePixelRatio:
            return int(m_like.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(m_like.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QPaintDevice &m_like;
    mutable LayerEngine m_engine;
};

// Where `painter`'s device origin lies within a device pixel.
QPointF phaseOf(const QPainter &painter)
{
    const QTransform device = painter.deviceTransform();
    return QPointF(device.dx() - std::floor(device.dx()), device.dy() - std::floor(device.dy()));
}

} // namespace

void LayeredPicture::record(const QPainter &target, const std::function<void(QPainter &)> &draw,
                            const QPaintDevice *like)
{
    clear();
    const QPointF phase = phaseOf(target);
    QList<Layer> layers;
    LayerDevice device(like ? *like : *target.device(), phase, layers);
    {
        QPainter painter(&device);
        draw(painter);
    }
    if (!device.engine().finish())
        throw std::bad_alloc();
    m_layers = std::move(layers);
    m_devicePixelRatio = target.device()->devicePixelRatio();
    m_phase = phase;
}

void LayeredPicture::clear()
{
    m_layers.clear();
    m_devicePixelRatio = 0;
}

bool LayeredPicture::fits(const QPainter &target) const
{
    return m_devicePixelRatio == target.device()->devicePixelRatio() && m_phase == phaseOf(target);
}

void LayeredPicture::paint(QPainter &target) const
{
    // The layer's top left falls on a whole device pixel: offset - phase + origin.
    for (const Layer &layer : m_layers)
        target.drawImage((QPointF(layer.offset) - m_phase) / m_devicePixelRatio, layer.image);
}
