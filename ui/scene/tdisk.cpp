/*
 * Keeps a disk's subdivision counts within their bounds and has its mesh rebuilt only when a
 * clamped count differs from the stored one.
 */
#include "tdisk.h"

#include <algorithm>

TDisk::TDisk(QObject *parent) : TShape3D(parent)
{
    // In this constructor body, virtual calls reach TDisk's constrainHeight, so the stored height
    // becomes FixedHeight.
    setHeight(FixedHeight);
}

void TDisk::setSubdivisionsAxes(int axes)
{
    // Out-of-range counts are clamped before the comparison, so 2 becomes 3 and may then match the
    // stored value.
    axes = std::clamp(axes, 3, MaxSubdivisions);
    if (axes == m_axes)
        return;
    m_axes = axes;
    invalidateMesh();
}

void TDisk::setSubdivisionsCap(int rings)
{
    rings = std::clamp(rings, 1, MaxSubdivisions);
    if (rings == m_rings)
        return;
    m_rings = rings;
    invalidateMesh();
}

Mesh3D TDisk::buildMesh() const
{
    return DiskMesh(m_axes, m_rings);
}
