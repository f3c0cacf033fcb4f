/*
 * Holds three coordinates, emits Changed only when an assignment alters one, and hands them out as
 * a float vector for matrix work.
 */
#include "tposition3d.h"

TPosition3D::TPosition3D(double x, double y, double z, QObject *parent)
    : QObject(parent), m_x(x), m_y(y), m_z(z)
{
}

void TPosition3D::setX(double x) { set(m_x, x); }
void TPosition3D::setY(double y) { set(m_y, y); }
void TPosition3D::setZ(double z) { set(m_z, z); }

QVector3D TPosition3D::toVector3D() const
{
    return QVector3D(float(m_x), float(m_y), float(m_z));
}

void TPosition3D::set(double &coordinate, double value)
{
    if (value == coordinate)
        return;
    coordinate = value;
    emit Changed();
}
