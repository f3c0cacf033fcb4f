/*
 * Keeps a shape's size, placement, orientation, opacity and material, and sends every change
 * through changed(), which emits Changed and, for a visible shape, asks the parent SceneHost to
 * draw again. Position and Scale forward their changes directly, while a RotationAngle change is
 * first recomposed into the orientation quaternion. The material is looked up by object name once
 * Loaded() has run, and its colour changes and its destruction are followed through two stored
 * connections. The mesh is built by the subclass on first use and kept until invalidateMesh()
 * marks it stale.
 */
#include "tshape3d.h"

#include "tcolormaterialsource.h"

#include <algorithm>
#include <cmath>

TShape3D::TShape3D(QObject *parent) : QObject(parent)
{
    connect(&m_position, &TPosition3D::Changed, this, &TShape3D::changed);
    connect(&m_scale, &TPosition3D::Changed, this, &TShape3D::changed);
    // Angles go through composeOrientation, which reaches changed() only when the resulting
    // quaternion differs from the current one.
    connect(&m_rotationAngle, &TPosition3D::Changed, this, &TShape3D::composeOrientation);
}

TShape3D::~TShape3D() = default;

void TShape3D::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    changed();
}

void TShape3D::setHeight(double height)
{
    // Constrained before the comparison, so a fixed-height subclass ignores any assignment without
    // announcing a change.
    height = constrainHeight(height);
    if (height == m_height)
        return;
    m_height = height;
    changed();
}

void TShape3D::setDepth(double depth)
{
    if (depth == m_depth)
        return;
    m_depth = depth;
    changed();
}

void TShape3D::setMaterialSource(const QString &name)
{
    if (name == m_materialName)
        return;
    m_materialName = name;
    if (m_loaded)
        resolveMaterial();
    changed();
}

void TShape3D::setOpacity(double opacity)
{
    // NaN would otherwise pass every comparison below and reach the colour arithmetic.
    opacity = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    changed();
}

void TShape3D::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // Unlike changed(), this marks the viewport whatever the new state, because hiding a shape
    // must also remove it from the picture.
    emit Changed();
    invalidateViewport();
}

void TShape3D::Loaded()
{
    m_loaded = true;
    resolveMaterial();
}

QMatrix4x4 TShape3D::modelMatrix() const
{
    QMatrix4x4 model;
    // Each call post-multiplies, so a vertex meets these steps in reverse: size first, then Scale,
    // rotation, and position last.
    model.translate(m_position.toVector3D());
    model.rotate(m_orientation);
    model.scale(m_scale.toVector3D());
    model.scale(float(m_width), float(m_height), float(m_depth));
    return model;
}

bool TShape3D::isMirrored() const
{
    // The sign of the product tells whether the count of negative factors is odd: Width -1 with
    // Scale.X -2 gives +2, not mirrored; a zero factor gives 0, also not mirrored.
    const double factors = m_width * m_height * m_depth * m_scale.X() * m_scale.Y() * m_scale.Z();
    return factors < 0;
}

quint32 TShape3D::materialColor() const
{
    return m_material ? m_material->Color() : DefaultMaterialColor;
}

quint32 TShape3D::drawColor() const
{
    const quint32 color = materialColor();
    if (m_opacity >= 1)
        return color;
    // Every channel, alpha included, is scaled: 0x80FF0000 at opacity 0.5 gives alpha 64 and red
    // 127.5 rounded to 128, so 0x40800000; opacity never exceeds 1, so no channel passes 255.
    quint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double channel = double((color >> shift) & 0xFF) * m_opacity;
        result |= quint32(std::lround(channel)) << shift;
    }
    return result;
}

const Mesh3D &TShape3D::mesh() const
{
    if (!m_meshValid) {
        m_mesh = buildMesh();
        m_meshValid = true;
    }
    return m_mesh;
}

void TShape3D::setOrientation(const QQuaternion &orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    changed();
}

void TShape3D::invalidateMesh()
{
    m_meshValid = false;
    changed();
}

void TShape3D::changed()
{
    emit Changed();
    // A hidden shape changes nothing on the screen (an animated hidden shape would otherwise
    // cost a drawing every clock event); only showing or hiding it does.
    if (m_visible)
        invalidateViewport();
}

void TShape3D::invalidateViewport()
{
    // SceneHost is not a QObject, so dynamic_cast finds it; a parent that is not a host gets no
    // notice.
    if (auto *host = dynamic_cast<SceneHost *>(parent()))
        host->invalidateScene();
}

void TShape3D::composeOrientation()
{
    // About x, then y, then z as a Hamilton product: the rotation that the three stored angles
    // of a shape stand for.
    setOrientation(QQuaternion::fromAxisAndAngle(1, 0, 0, float(m_rotationAngle.X())) *
                   QQuaternion::fromAxisAndAngle(0, 1, 0, float(m_rotationAngle.Y())) *
                   QQuaternion::fromAxisAndAngle(0, 0, 1, float(m_rotationAngle.Z())));
}

void TShape3D::resolveMaterial()
{
    TColorMaterialSource *found = nullptr;
    if (!m_materialName.isEmpty()) {
        // The name is unique within the form: search from the top of this object's tree.
        QObject *root = this;
        // Climbs to the topmost ancestor so that the search covers the whole form.
        while (root->parent())
            root = root->parent();
        found = root->findChild<TColorMaterialSource *>(m_materialName);
        // findChild searches descendants only, so the root itself is checked separately.
        if (!found && root->objectName() == m_materialName)
            found = qobject_cast<TColorMaterialSource *>(root);
    }
    setMaterial(found);
}

void TShape3D::setMaterial(TColorMaterialSource *material)
{
    if (material == m_material)
        return;
    // Drops the previous material's connections, so an old material no longer triggers redraws of
    // this shape.
    disconnect(m_materialConnection);
    disconnect(m_materialDestroyed);
    m_material = material;
    if (material) {
        m_materialConnection =
            connect(material, &TColorMaterialSource::ColorChanged, this, &TShape3D::changed);
        // The redraw this asks for comes at a later paint, when the QPointer already reads null
        // and materialColor() falls back to the default.
        m_materialDestroyed = connect(material, &QObject::destroyed, this, &TShape3D::changed);
    }
    changed();
}
