#pragma once

#include <QVector3D>

#include <array>
#include <vector>

// The unit meshes of the shapes, kept apart from any widget so that their geometry can be
// checked on its own. A shape's own transform (size, scale, orientation, position) turns a unit
// mesh into what the camera sees.
//
// Every triangle is wound so that (b - a) x (c - a) points out of the surface; the rasteriser
// uses that to drop the faces turned away from the camera.
struct Mesh3D
{
    std::vector<QVector3D> vertices;
    std::vector<std::array<quint32, 3>> triangles;
};

// A latitude-longitude sphere of diameter 1 centred on the origin, poles on the y axis:
// `axes` segments around y, `bands` bands from pole to pole. Callers pass clamped counts
// (at least 3 and 2).
Mesh3D SphereMesh(int axes, int bands);

// A flat circle of diameter 1 in the x-z plane (y = 0): `axes` segments around, `rings` rings
// from the centre out, with a face on each side (normals -y and +y). Callers pass counts of at
// least 3 and 1.
Mesh3D DiskMesh(int axes, int rings);
