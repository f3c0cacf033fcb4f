/*
 * Builds the default camera's view and projection matrices from the constants in designcamera.h,
 * and maps scene points to pixels through clipToPixel(), the same mapping the rasteriser draws
 * with.
 */
#include "designcamera.h"

namespace DesignCamera {

QMatrix4x4 viewMatrix()
{
    QMatrix4x4 view;
    view.lookAt(Eye, Target, Up);
    return view;
}

QMatrix4x4 projectionMatrix(QSizeF viewportSize)
{
    QMatrix4x4 projection;
    // A viewport with no positive height falls back to aspect 1 rather than dividing by zero or
    // going negative.
    const qreal aspect =
        viewportSize.height() > 0 ? viewportSize.width() / viewportSize.height() : 1;
    projection.perspective(VerticalFieldOfView, float(aspect), NearPlane, FarPlane);
    return projection;
}

QMatrix4x4 viewProjectionMatrix(QSizeF viewportSize)
{
    return projectionMatrix(viewportSize) * viewMatrix();
}

QPointF project(const QVector3D &scenePoint, QSizeF viewportSize)
{
    return clipToPixel(viewProjectionMatrix(viewportSize) * QVector4D(scenePoint, 1), viewportSize);
}

} // namespace DesignCamera
