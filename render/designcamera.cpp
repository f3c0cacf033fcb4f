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
    const QVector3D ndc = viewProjectionMatrix(viewportSize).map(scenePoint);
    return QPointF((ndc.x() + 1) * 0.5 * viewportSize.width(),
                   (1 - ndc.y()) * 0.5 * viewportSize.height());
}

} // namespace DesignCamera
