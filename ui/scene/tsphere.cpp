/*
 * Converts a sphere's orientation to and from "(x,y,z,w)" text in the C locale, and keeps its
 * subdivision counts clamped, rebuilding the mesh only on a real change.
 */
#include "tsphere.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TSphere::TSphere(QObject *parent) : TShape3D(parent) {}

QString TSphere::Quanternion() const
{
    const QQuaternion q = orientation();
    const QLocale c = QLocale::c();
    // Nine significant digits are enough for a float to read back to the same value.
    return QStringLiteral("(%1,%2,%3,%4)")
        .arg(c.toString(q.x(), 'g', 9), c.toString(q.y(), 'g', 9), c.toString(q.z(), 'g', 9),
             c.toString(q.scalar(), 'g', 9));
}

void TSphere::setQuanternion(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'(') || !trimmed.endsWith(u')'))
        return;
    // Strips the parentheses and splits on commas: "(1,0,0,0)" gives four parts.
    const QStringList parts = trimmed.mid(1, trimmed.size() - 2).split(u',');
    if (parts.size() != 4)
        return;
    const QLocale c = QLocale::c();
    float values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double value = c.toDouble(parts[i].trimmed(), &ok);
        if (!ok || !std::isfinite(value))
            return;
        values[i] = float(value);
    }
    // QQuaternion takes the scalar first, so values[3], the w part, leads.
    const QQuaternion q(values[3], values[0], values[1], values[2]);
    // A zero length, or one that overflows float, cannot be normalised, so such text is ignored.
    if (!std::isfinite(q.length()) || q.length() == 0)
        return;
    setOrientation(q.normalized());
}

void TSphere::setSubdivisionsAxes(int axes)
{
    // 100 becomes 50 and 1 becomes 3 before the comparison.
    axes = std::clamp(axes, 3, 50);
    if (axes == m_axes)
        return;
    m_axes = axes;
    invalidateMesh();
}

void TSphere::setSubdivisionsHeight(int bands)
{
    bands = std::clamp(bands, 2, 50);
    if (bands == m_bands)
        return;
    m_bands = bands;
    invalidateMesh();
}

Mesh3D TSphere::buildMesh() const
{
    return SphereMesh(m_axes, m_bands);
}
