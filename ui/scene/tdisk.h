#pragma once

#include "tshape3d.h"

// A flat circle of diameter 1 in its own x-z plane, with a face on each side. It has no
// thickness: its Height is always 0.001 whatever is assigned.
class TDisk : public TShape3D
{
    Q_OBJECT
    Q_PROPERTY(int SubdivisionsAxes READ SubdivisionsAxes WRITE setSubdivisionsAxes NOTIFY Changed)
    Q_PROPERTY(int SubdivisionsCap READ SubdivisionsCap WRITE setSubdivisionsCap NOTIFY Changed)

public:
    explicit TDisk(QObject *parent = nullptr);

    // Segments around, at least 3. Counts have a ceiling as well (MaxSubdivisions), far above
    // anything drawn sensibly in a viewport, so that a wild value cannot exhaust memory.
    int SubdivisionsAxes() const { return m_axes; }
    void setSubdivisionsAxes(int axes);
    // Rings from the centre out, at least 1.
    int SubdivisionsCap() const { return m_rings; }
    void setSubdivisionsCap(int rings);

    static constexpr double FixedHeight = 0.001;
    static constexpr int MaxSubdivisions = 1000;

protected:
    double constrainHeight(double) const override { return FixedHeight; }
    Mesh3D buildMesh() const override;

private:
    int m_axes = 16;
    int m_rings = 1;
};
