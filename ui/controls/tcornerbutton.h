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
// Its box (bounds(), the position and size from the definition) is scaled by Scale about its
// top-left corner, turned by RotationAngle degrees (clockwise on the screen) about the scaled
// box's centre, and placed so that the scaled, unturned box's top-left corner lies at the box's
// position. The widget covers the turned box's bounding box, masked to the turned box grown by a
// fringe for its anti-aliased edges; a press in the fringe goes to whatever lies beneath.
//
// The look is recorded once as a LayeredPicture, already turned and scaled, and an opacity
// change (every clock tick while it fades) only blends it again: drawing the turned button afresh
// costs more than all the rest of the window.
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
    // Test hook: how many times the look has been recorded. It is recorded again only when
    // something the style draws from changes (state, text, font, palette, size, transform, style,
    // the screen's pixel grid); an opacity change alone never records it.
    int faceRecordCount() const { return m_faceRecordCount; }

    // The widget whose paint paints the translucent button; none by default. While the button
    // is partly transparent and lies wholly within its host (a sibling beneath it, the preview),
    // at a whole device pixel ratio, its own paint event paints nothing and the host's paint
    // calls paintOver(): the window paints those pixels once, and an opacity change repaints one
    // rectangle of the host rather than the mask's dozens, each sent to the display on its own.
    // Anything else (full opacity, a grab(), a render()) paints directly.
    void setPaintHost(QWidget *host);
    // For the host's paint event, right after its own picture, with its painter: blends the
    // button's look there when the button leaves its painting to the host, else does nothing.
    void paintOver(QPainter &hostPainter);

signals:
    void OpacityChanged();
    void TransformChanged();

protected:
    bool event(QEvent *event) override;
    // Inside the turned box. Qt routes a press to the topmost child whose rectangle and mask
    // hold it; one in the fringe is forwarded beneath, with the moves and the release after it.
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
    // The look through `painter`, whose origin is the button's top-left corner. At full opacity
    // it is drawn directly: text drawn straight onto the opaque window is blended with gamma
    // correction, which text recorded on a transparent image cannot have.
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
