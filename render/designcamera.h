#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QSizeF>
#include <QVector3D>
#include <QVector4D>

// The camera that both viewports look through when no camera of their own is set.
//
// The scene's axes are x to the right, y downwards and z away from the viewer. The eye stands
// 20 units from the origin, raised 20 degrees above the x-z plane (towards -y, which is up on
// the screen), and looks at the origin. Its up vector makes +y come out downwards on the
// screen; the pixel mapping then flips the projection's y so that +y is also down in the image.
namespace DesignCamera {

// 20 * (0, -sin 20deg, -cos 20deg), as the scene stores it.
inline const QVector3D Eye(0.0f, -6.8404f, -18.7939f);
inline const QVector3D Target(0.0f, 0.0f, 0.0f);
// (0, -cos 20deg, sin 20deg): perpendicular to the line of sight, towards the top of the screen.
inline const QVector3D Up(0.0f, -0.9397f, 0.3420f);
inline constexpr float VerticalFieldOfView = 45.0f; // degrees
inline constexpr float NearPlane = 1.0f;
inline constexpr float FarPlane = 1000.0f;

QMatrix4x4 viewMatrix();
// Aspect ratio = width / height of the viewport in pixels.
QMatrix4x4 projectionMatrix(QSizeF viewportSize);
// The projection followed by the view.
QMatrix4x4 viewProjectionMatrix(QSizeF viewportSize);

// The one mapping from clip space to pixels, which the rasteriser draws with: where the point
// `clip` (w > 0) lands in a viewport of `viewportSize` pixels, from its top-left corner, in
// continuous coordinates (the centre of the top-left pixel is 0.5, 0.5). The projection's y
// points up, the image's down. The perspective division is done in double, as drawing needs it.
inline QPointF clipToPixel(const QVector4D &clip, QSizeF viewportSize)
{
    const double w = clip.w();
    return QPointF((clip.x() / w + 1) * 0.5 * viewportSize.width(),
                   (1 - clip.y() / w) * 0.5 * viewportSize.height());
}

// Where a scene point is drawn, by clipToPixel(), in pixels from the viewport's top-left corner.
QPointF project(const QVector3D &scenePoint, QSizeF viewportSize);

} // namespace DesignCamera
