#pragma once

#include "layeredpicture.h"
#include "textsettings.h"
#include "tposition.h"

#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QTransform>

#include <optional>

// A push button that can be scaled, turned and made partly transparent, drawn in the look of a
// push button with its text turning and scaling with it.
//
// Its box (bounds(), the position and size from the definition) is first scaled by Scale about
// its top-left corner, then turned by RotationAngle degrees (positive is clockwise on the
// screen) about the centre of the scaled box, and placed so that the top-left corner of the
// scaled, unturned box lies at the box's position.
//
// Hit-testing. Qt routes a mouse event to the topmost child whose rectangle and mask hold the
// point, and a mask also clips painting. A mask of exactly the turned rectangle would cut off the
// anti-aliased edges, so the widget covers the turned rectangle's bounding box and is masked to
// the turned rectangle grown by a small fringe. A press inside the turned rectangle (hitButton())
// is the button's; a press that falls in the fringe belongs to whatever lies beneath, so it is
// forwarded there, with the moves and the release that follow it.
//
// Painting. The fading animation changes the opacity on every clock event, and drawing the
// turned button afresh each time (the style's anti-aliased paths, gradients and rotated text, on
// Qt's worker threads once the spans are many) costs more than all the rest of the window. The
// look is therefore recorded once, already turned and scaled at the screen's resolution, as a
// LayeredPicture, and recorded again only when something that the style draws from changes
// (state, text, font, palette, size, transform, style, the screen's pixel grid); an opacity
// change only blends those few images again. At full opacity the button is drawn directly, because
// text drawn straight onto the opaque window is blended with gamma correction, which text recorded
// on a transparent image cannot have.
//
// Painting through a host. While the button is partly transparent and lies wholly within its
// paint host (setPaintHost: a sibling beneath it, the preview), at a whole device pixel ratio,
// painting into the window is left to the host: the host's own paint calls paintOver(), which
// blends the recorded layers right after the host's picture, and the button's paint event paints
// nothing. The window then paints those pixels once rather than twice, and an opacity change
// repaints the host under the button's bounding box, one rectangle, rather than the mask's
// dozens, each painted and sent to the display server on its own. Anything else (full opacity,
// a grab(), a render()) paints as above.
class TCornerButton : public QPushButton, public TTextSettings
{
    Q_OBJECT
    TEXT_SETTINGS_PROPERTIES
    Q_PROPERTY(double Opacity READ Opacity WRITE setOpacity NOTIFY OpacityChanged)
    Q_PROPERTY(
        double RotationAngle READ RotationAngle WRITE setRotationAngle NOTIFY TransformChanged)
    Q_PROPERTY(TPosition *Scale READ Scale CONSTANT)

public:
    explicit TCornerButton(QWidget *parent = nullptr);

    // Deliberately hides QWidget::setGeometry: the form definition's code calls it with the
    // button's box, while the widget covers the transformed box.
    void setGeometry(const QRect &box);
    QRect bounds() const { return m_box; }

    // Box coordinates (0..width, 0..height) to the parent's coordinates.
    QTransform boxToParent() const;
    // Test hook: the area that takes clicks, in the parent's coordinates.
    QPolygonF clickArea() const;

    double Opacity() const { return m_opacity; }
    void setOpacity(double opacity); // kept within 0..1
    double RotationAngle() const { return m_rotationAngle; }
    void setRotationAngle(double degrees);
    TPosition *Scale() { return &m_scale; }
    // Test hook: how many times the look has been recorded (see Painting above); an opacity
    // change alone never records it.
    int faceRecordCount() const { return m_faceRecordCount; }

    // The widget whose paint paints the translucent button (see Painting through a host); none
    // by default.
    void setPaintHost(QWidget *host);
    // For the host's paint event, right after its own picture, with its painter: blends the
    // button's look there when the button leaves its painting to the host, else does nothing.
    void paintOver(QPainter &hostPainter);

signals:
    void OpacityChanged();
    void TransformChanged();

protected:
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // What the recorded look was drawn from.
    struct FaceKey
    {
        QStyle::State state;
        QStyleOptionButton::ButtonFeatures features;
        QString text;
        qint64 icon = 0;
        QSize iconSize;
        qint64 palette = 0;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QRect rect;
        QTransform boxToWidget;
        const QStyle *style = nullptr;
        bool operator==(const FaceKey &) const = default;
    };
    FaceKey currentFaceKey(const QStyleOptionButton &option) const;
    void drawFace(QPainter &painter, const QStyleOptionButton &option);
    // The look through `painter`, whose origin is the button's top-left corner.
    void paintLook(QPainter &painter);
    // Whether the host paints the button now, when the paint goes to the window.
    bool leavesPaintingToHost() const;

    void updatePlacement();
    QWidget *widgetBeneath(const QPointF &pos) const;
    void forward(QMouseEvent *event);

    QRect m_box;
    QTransform m_boxToWidget;
    double m_opacity = 1;
    double m_rotationAngle = 0;
    TPosition m_scale{1, 1};
    QPointer<QWidget> m_forwardTarget;
    QPointer<QWidget> m_paintHost;
    LayeredPicture m_face;
    std::optional<FaceKey> m_faceKey; // empty: m_face must be recorded again
    int m_faceRecordCount = 0;
};
