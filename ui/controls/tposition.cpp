/*
 * Coordinate setters; each emits Changed only when its value differs from the one held.
 */
#include "tposition.h"

TPosition::TPosition(double x, double y, QObject *parent) : QObject(parent), m_x(x), m_y(y) {}

void TPosition::setX(double x)
{
    if (x == m_x)
        return;
    m_x = x;
    emit Changed();
}

void TPosition::setY(double y)
{
    if (y == m_y)
        return;
    m_y = y;
    emit Changed();
}
