#pragma once

#include "alphacolors.h"
#include "mesh3d.h"
#include "tcolormaterialsource.h"
#include "tform.h"
#include "tposition3d.h"

#include <QMatrix4x4>
#include <QObject>
#include <QPointer>
#include <QQuaternion>
#include <QString>

// The common part of the shapes that a TViewport3D draws: size, placement, orientation, the
// material and visibility.
//
// A shape is a unit mesh transformed in this order: scaled by (Width, Height, Depth), then by
// Scale, then rotated by its orientation, then moved by Position. The orientation is composed
// from RotationAngle whenever an angle is set; a subclass may also take it whole (a stored
// quaternion), which then replaces the composed one until an angle is set again.
//
// What holds shapes and draws them (a TViewport3D): told when a shape changes its picture.
class SceneHost
{
public:
    virtual void invalidateScene() = 0;

protected:
    ~SceneHost() = default;
};

// A shape belongs to the SceneHost that is its parent. Whatever changes its picture (its own
// properties, its sub-objects, its material's colour) marks that host for drawing again; the
// viewport draws once at its next paint, however many changes came before.
class TShape3D : public QObject, public FormComponent
{
    Q_OBJECT
    Q_PROPERTY(double Width READ Width WRITE setWidth NOTIFY Changed)
    Q_PROPERTY(double Height READ Height WRITE setHeight NOTIFY Changed)
    Q_PROPERTY(double Depth READ Depth WRITE setDepth NOTIFY Changed)
    Q_PROPERTY(TPosition3D *Position READ Position CONSTANT)
    Q_PROPERTY(TPosition3D *Scale READ Scale CONSTANT)
    Q_PROPERTY(TPosition3D *RotationAngle READ RotationAngle CONSTANT)
    Q_PROPERTY(QString MaterialSource READ MaterialSource WRITE setMaterialSource NOTIFY Changed)
    Q_PROPERTY(double Opacity READ Opacity WRITE setOpacity NOTIFY Changed)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible NOTIFY Changed)

public:
    ~TShape3D() override;

    double Width() const { return m_width; }
    double Height() const { return m_height; }
    double Depth() const { return m_depth; }
    void setWidth(double width);
    void setHeight(double height);
    void setDepth(double depth);

    TPosition3D *Position() { return &m_position; }
    TPosition3D *Scale() { return &m_scale; }
    // Degrees about the scene's x, y and z axes.
    TPosition3D *RotationAngle() { return &m_rotationAngle; }

    // The object name of a TColorMaterialSource of the same form. Before Loaded() the name is
    // only kept; Loaded() (and any later assignment) looks it up. With no material, or a name
    // that names none, the shape is drawn in the default material, claRed.
    QString MaterialSource() const { return m_materialName; }
    void setMaterialSource(const QString &name);
    TColorMaterialSource *material() const { return m_material; }

    // Multiplies the material colour, all four channels (0 to 1).
    double Opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    // Called once the whole form definition has been loaded: resolves MaterialSource.
    void Loaded() override;

    QQuaternion orientation() const { return m_orientation; }
    // Size, scale, orientation, position: from the unit mesh into the scene.
    QMatrix4x4 modelMatrix() const;
    // True when the transform turns the mesh inside out (an odd number of negative factors).
    bool isMirrored() const;
    // The material's colour, or DefaultMaterialColor without one.
    quint32 materialColor() const;
    // The colour the shape is drawn in: materialColor() times Opacity.
    quint32 drawColor() const;
    // The unit mesh for the current subdivisions; built again only when they change.
    const Mesh3D &mesh() const;

    static constexpr quint32 DefaultMaterialColor = TAlphaColors::claRed;

signals:
    void Changed();

protected:
    explicit TShape3D(QObject *parent = nullptr);

    // Replaces the composed orientation (a stored quaternion).
    void setOrientation(const QQuaternion &orientation);
    // A subclass can hold its height fixed.
    virtual double constrainHeight(double height) const { return height; }
    virtual Mesh3D buildMesh() const = 0;
    // The mesh must be built again (subdivisions changed); also marks the shape changed.
    void invalidateMesh();
    // Announces a change and, when it shows, marks the viewport that holds this shape for
    // drawing again.
    void changed();

private:
    void invalidateViewport();
    void composeOrientation();
    void resolveMaterial();
    void setMaterial(TColorMaterialSource *material);

    double m_width = 1;
    double m_height = 1;
    double m_depth = 1;
    // Sub-objects are members, not children, so they never appear among the form's objects.
    TPosition3D m_position;
    TPosition3D m_scale{1, 1, 1};
    TPosition3D m_rotationAngle;
    QQuaternion m_orientation;
    QString m_materialName;
    QPointer<TColorMaterialSource> m_material;
    QMetaObject::Connection m_materialConnection;
    QMetaObject::Connection m_materialDestroyed;
    double m_opacity = 1;
    bool m_visible = true;
    bool m_loaded = false;
    mutable Mesh3D m_mesh;
    mutable bool m_meshValid = false;
};
